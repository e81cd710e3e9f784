#pragma once
// The network error dialog's record ("NetworkErrorDialog", at "/global/ui/network/dialog"): the
// movie the dialog plays, so the movie changes without a change of code.

#include "Database/DB_NamedObject.h"
#include "String/CR_String.h"

class mmNetworkErrorDialogDatabaseProxy : public dbNamedObject
{
public:
    static constexpr const char* kTypeName = "NetworkErrorDialog";
    static constexpr const char* kPath = "/global/ui/network/dialog";

    mmNetworkErrorDialogDatabaseProxy() = default;
    explicit mmNetworkErrorDialogDatabaseProxy(const char* name) { SetName(name != nullptr ? name : ""); }
    ~mmNetworkErrorDialogDatabaseProxy() override;

    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    crString AnimationFileName;
};
