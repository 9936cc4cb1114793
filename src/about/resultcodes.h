#pragma once

#include "about/renderdevice.h"

#include <QString>

// A descriptive sentence for each result code of the scene's 3-D interface, "n/a" for a
// code it does not know.
QString DescribeResult(HRESULT hr);
