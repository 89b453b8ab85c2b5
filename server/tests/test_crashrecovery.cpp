// A zappserver on SQLite that dies: the next start and the servers that survive it clean up after it.

#define ZM_CRASH_REQUIRE()
#include "server/tests/crashcases.h"

TServerDatabaseSettings CrashDatabase()
{
    return {};
}
