#pragma once
// The account-management protocol of the back end (protocol 25, 27 methods). Passwords travel only
// as the lowercase hex text of their derived key. Each proxy writes its in values in wire order and
// registers where its out values go; the response reader reads every out value of the method
// before it delivers any. Custom records travel in data holders through the process's data
// adapter; an account's own holders take only their kind of record.

#include <cstdint>
#include <list>

#include "kit/Calls/Protocol.h"
#include "kit/Core/DateTime.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Records/ResultRange.h"

namespace Ostrel
{
typedef std::list<uint32_t, KitAllocator<uint32_t>> AccountIdList;
typedef std::list<DataHolder, KitAllocator<DataHolder>> DataHolderList;
typedef std::list<BasicAccountInfo, KitAllocator<BasicAccountInfo>> BasicAccountInfoList;

struct AccountManagementProtocol
{
    static constexpr uint8_t ProtocolId = 25;
    enum Method : uint32_t
    {
        CreateAccount = 1,
        ChangePassword = 4,
        GetAccountData = 7,
        GetCustomData = 8,
        GetCustomDataOf = 9,
        GetCustomDataOfList = 10,
        PutCustomData = 13,
        FindByNameRegex = 14,
        CreateAccountWithCustomData = 21,
        GetAccountInfo = 22,
        UpdateAccount = 23,
        ChangePasswordByGuest = 24,
        FindByNameLike = 25,
        CustomCreateAccount = 26,
        LookupOrCreateAccount = 27,
        MethodCount = 27
    };
};

// A list of data holders: a 32-bit count, then the holders. False (the stream's flag set, the list
// emptied) when a holder or the count does not read whole; a holder no prototype makes is left out.
bool ReadDataHolders(ByteStream& stream, DataHolderList& holders);

class AccountManagementProtocolClient : public ClientProtocol
{
public:
    AccountManagementProtocolClient() { SetProtocolId(AccountManagementProtocol::ProtocolId); }

    // Every proxy: false when the call did not start, a holder to send is empty, or the request
    // was not sent. Out addresses may be null. "key" is the hex text of a derived key.
    bool CallCreateAccount(ProtocolCallContext* context, const String& name, const String& key, uint32_t flags,
                           const String& email, Result* result);
    bool CallAccountMethod2(ProtocolCallContext* context, uint32_t value);
    bool CallAccountMethod3(ProtocolCallContext* context, uint32_t value, const DateTime& date, const String& text,
                            Result* result);
    bool CallChangePassword(ProtocolCallContext* context, const String& key, bool* done);
    bool CallAccountMethod5(ProtocolCallContext* context, uint32_t value, bool* done);
    bool CallAccountMethod6(ProtocolCallContext* context, uint32_t value, String* text);
    bool CallGetAccountData(ProtocolCallContext* context, Result* result, AccountData* account);
    bool CallGetCustomData(ProtocolCallContext* context, bool* done, DataHolder* data);
    bool CallGetCustomDataOf(ProtocolCallContext* context, uint32_t principalId, bool* done, DataHolder* data);
    bool CallGetCustomDataOfList(ProtocolCallContext* context, const AccountIdList& principalIds, bool* done,
                                 DataHolderList* data);
    bool CallAccountMethod11(ProtocolCallContext* context, const String& text, Result* result);
    bool CallAccountMethod12(ProtocolCallContext* context, const String& text, Result* result);
    bool CallPutCustomData(ProtocolCallContext* context, const DataHolder& publicData, const DataHolder& privateData,
                           Result* result);
    bool CallFindByNameRegex(ProtocolCallContext* context, uint32_t value, const String& pattern,
                             const ResultRange& range, BasicAccountInfoList* found);
    bool CallAccountMethod15(ProtocolCallContext* context, uint32_t value, const DateTime& date, const String& text);
    bool CallAccountMethod16(ProtocolCallContext* context, uint32_t value, const DateTime& date, const String& text);
    bool CallAccountMethod17(ProtocolCallContext* context, const String& text);
    bool CallAccountMethod18(ProtocolCallContext* context, uint32_t value, String* text);
    bool CallAccountMethod19(ProtocolCallContext* context, uint32_t value, DateTime* first, DateTime* second,
                             DateTime* third);
    bool CallAccountMethod20(ProtocolCallContext* context, bool* done);
    bool CallCreateAccountWithCustomData(ProtocolCallContext* context, const String& name, const String& key,
                                         uint32_t flags, const String& email, const DataHolder& publicData,
                                         const DataHolder& privateData);
    bool CallGetAccountInfo(ProtocolCallContext* context, AccountData* account, CustomDataHolder<PublicData>* publicData,
                            CustomDataHolder<PrivateData>* privateData);
    bool CallUpdateAccount(ProtocolCallContext* context, const String& key, const String& email,
                           const DataHolder& publicData, const DataHolder& privateData);
    bool CallChangePasswordByGuest(ProtocolCallContext* context, const String& name, const String& email,
                                   const String& key);
    bool CallFindByNameLike(ProtocolCallContext* context, uint32_t value, const String& pattern, const ResultRange& range,
                            BasicAccountInfoList* found);
    bool CallCustomCreateAccount(ProtocolCallContext* context, const String& name, const String& key, uint32_t flags,
                                 const String& email, const DataHolder& customData, uint32_t* principalId);
    bool CallLookupOrCreateAccount(ProtocolCallContext* context, const String& name, const String& key, uint32_t flags,
                                   const String& email, const DataHolder& customData, uint32_t* principalId);

    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};
}  // namespace Ostrel
