#pragma once

#include <QString>

// Description of one result column of the last run, every field as text.
struct ColumnInfo {
    QString name;
    QString nameLength;
    QString columnSize;
    QString nullable;
    QString typeName;
    QString typeCode;
};
