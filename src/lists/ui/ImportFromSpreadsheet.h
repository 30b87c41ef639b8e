#pragma once
#include "lists/SpreadsheetImport.h"

class Database;
class TZelvorin;
class QWidget;

// The "EXCEL表导入" command of the goods, member and event windows: the
// dialog "数据导入", then each ticked sheet into the table with the progress
// window. A sheet the import refuses, and a row that stops it (the rows
// before it stay), are shown once; an unexpected failure is shown once and
// leaves the table as it was before that sheet. Returns whether rows were
// written (the window then shows its list again).
bool ImportFromSpreadsheet(QWidget *parent, Database &db, TZelvorin &z, const ImportRequest &request);
