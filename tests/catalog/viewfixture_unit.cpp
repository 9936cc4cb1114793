// The query view's test host is shared with the query tests; each test program that
// uses it compiles it once.
#include "query/viewfixture.cpp"  // NOLINT(bugprone-suspicious-include)
