// The network error dialog's database type, also in the data tools (which read and write the
// record only).
#include "MatchMaking/MM_NetworkErrorDialogRecord.h"

#include "Database/DB_Registration.h"

DB_FIXED_TYPE_NAME(mmNetworkErrorDialogDatabaseProxy, "NetworkErrorDialog");

mmNetworkErrorDialogDatabaseProxy::~mmNetworkErrorDialogDatabaseProxy() = default;

dbObjectType* mmNetworkErrorDialogDatabaseProxy::GetStaticObjectType()
{
    return dbClassTypeCache<mmNetworkErrorDialogDatabaseProxy>::Get();
}

DB_REGISTRATION_BODY(mmNetworkErrorDialogDatabaseProxy, "NetworkErrorDialog",
                     dbCreateOf<mmNetworkErrorDialogDatabaseProxy>(),
                     &dbClass_Destroy<mmNetworkErrorDialogDatabaseProxy>, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(AnimationFileName);
}
