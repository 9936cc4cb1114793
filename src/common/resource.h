#pragma once

// The program's resource and command ids.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDP_OLE_INIT_FAILED = 100;
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_ORRELIN_FORM = 101;
constexpr unsigned IDD_FIND = 140;
constexpr unsigned IDD_HISTORY = 150;
constexpr unsigned IDB_SPLASH = 133;

constexpr unsigned ID_TABLES = 32771;          // also the "&Tables..." button
constexpr unsigned ID_VIEW_QUERYVIEW = 32772;
constexpr unsigned ID_COLUMNS = 32774;         // "&Columns..." button
constexpr unsigned ID_VIEW_STATISTICS = 32775;
constexpr unsigned ID_SWITCH_VIEWS = 32777;
constexpr unsigned ID_EDIT_FIND = 32778;
constexpr unsigned ID_EDIT_HISTORY = 32790;        // Edit > History...
constexpr unsigned ID_FILE_SAVE_QUERY_AS = 32791;  // File > Save Query As...
constexpr unsigned ID_VIEW_REFRESH_TABLES = 32810;
// View > Catalog: the document's six catalog settings, in their declaration order.
constexpr unsigned ID_CATALOG_SYSTEM_TABLES = 32811;
constexpr unsigned ID_CATALOG_VIEWS = 32812;
constexpr unsigned ID_CATALOG_SYNONYMS = 32813;
constexpr unsigned ID_CATALOG_LENGTH = 32814;
constexpr unsigned ID_CATALOG_PRECISION = 32815;
constexpr unsigned ID_CATALOG_NULLABLE = 32816;
// The further results of a statement.
constexpr unsigned ID_VIEW_NEXT_RESULT = 32830;
constexpr unsigned ID_VIEW_PREVIOUS_RESULT = 32831;

// Controls of the query form (template 101).
constexpr int IDC_RUN = 1002;
constexpr int IDC_ADD_DATASOURCE = 1005;
constexpr int IDC_DATASOURCES = 1007;
constexpr int IDC_ROWS = 1013;
constexpr int IDC_COLUMNS = 1014;
constexpr int IDC_TABLES = 1018;
constexpr int IDC_MESSAGES = 1022;
constexpr int IDC_RESULTS = 1024;
constexpr int IDC_SPROCS = 1029;
constexpr int IDC_QUERY = 1031;
constexpr int IDC_RETURN_ALL_ROWS = 1032;
constexpr int IDC_CLEAR = 1033;
constexpr int IDC_TABLE_COUNT = 1036;
constexpr int IDC_SOURCE_COUNT = 1037;
