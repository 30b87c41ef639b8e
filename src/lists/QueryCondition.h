#pragma once
// Condition texts of the query dialogs, built from the operator's choices.
#include "db/Dialect.h"

#include <QString>
#include <QVector>

// A column offered by the query dialogs.
struct QueryColumn {
    QString name;      // the column's name in the source
    QString caption;   // what the operator sees
    ColType type = ColType::Text;
};
