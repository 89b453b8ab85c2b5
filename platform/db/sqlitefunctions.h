#pragma once

struct sqlite3;

// Adds to an SQLite connection what the statements of the suite expect from a server database:
// CHR(n), the character of code point n, and UPPER/LOWER that fold every Unicode letter ('ñ' -> 'Ñ'),
// replacing SQLite's ASCII-only built-ins. NULL in gives NULL out, as on the servers. Raises
// EDatabaseError when SQLite refuses a registration.
void RegisterSqliteFunctions(sqlite3 *db);
