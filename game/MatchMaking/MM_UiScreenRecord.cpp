// The matchmaking screens' record, a database type.
#include "MatchMaking/MM_UiScreen.h"

#include "Database/DB_Registration.h"

DB_REGISTER_STRUCT(mmUiScreen)
{
    DB_ATTRIBUTE(Pages);
    DB_ATTRIBUTE(Movie);
}
