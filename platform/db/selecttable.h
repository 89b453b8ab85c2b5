#pragma once

#include <QString>

// The table of a select that reads exactly one table ("SELECT ... FROM T [alias] [WHERE ...]"),
// as written; empty when the statement reads several tables (a comma or a join after the table), a
// sub-select or a quoted or qualified name. Quoted texts, comments and parenthesised parts are
// skipped when looking for the FROM.
QString SingleTableOfSelect(const QString &sql);
