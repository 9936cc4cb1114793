#pragma once

#include "framework/exceptions.h"

#include <sql.h>

// The database exception for a failed ODBC call: its text is built from every diagnostic
// record of `handle` ("<message>\nState:<SQLSTATE>,Native:<n>,Origin:<[..][..]>" per
// record), its state list from the same records. Read the records before the handle
// is freed.
CDBException MakeDBException(SQLRETURN retCode, SQLSMALLINT handleType, SQLHANDLE handle);
