#pragma once

#include "framework/afx.h"

#include <QString>

// The string table, read from ":/strings.tsv" (id <tab> text, "\n" written as \n).
QString AfxLoadString(UINT id);
bool AfxHasString(UINT id);
