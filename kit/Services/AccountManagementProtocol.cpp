#include "kit/Services/AccountManagementProtocol.h"

#include "kit/Records/ProtocolValues.h"

namespace Ostrel
{
template <>
struct ProtocolValue<DataHolder>
{
    static void Put(Message& request, const DataHolder& holder) { WriteDataHolder(request, holder); }
    static bool Take(Message& response, DataHolder& holder)
    {
        return ReadDataHolder(response, holder) && !response.HasError();
    }
};

// An account's own holders refuse a record of another kind.
template <class Kind>
struct ProtocolValue<CustomDataHolder<Kind>>
{
    static bool Take(Message& response, CustomDataHolder<Kind>& holder)
    {
        return holder.Read(response) && !response.HasError();
    }
};

template <>
struct ProtocolValue<DataHolderList>
{
    static bool Take(Message& response, DataHolderList& holders) { return ReadDataHolders(response, holders); }
};

namespace
{
using ProtocolValues::ReadOuts;
using ProtocolValues::Request;
typedef AccountManagementProtocol Method;
}  // namespace

bool ReadDataHolders(ByteStream& stream, DataHolderList& holders)
{
    holders.clear();
    uint32_t count = 0;
    // A holder takes at least its name's length and its outer count.
    if (!stream.ReadCount(count, 6))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        DataHolder holder;
        if (!ReadDataHolder(stream, holder) || stream.HasError())
        {
            holders.clear();
            stream.SetError();
            return false;
        }
        if (!holder.IsEmpty())
            holders.push_back(std::move(holder));
    }
    return true;
}

bool AccountManagementProtocolClient::CallCreateAccount(ProtocolCallContext* context, const String& name,
                                                        const String& key, uint32_t flags, const String& email,
                                                        Result* result)
{
    return Request(*this, context, Method::CreateAccount, {result}, name, key, flags, email);
}

bool AccountManagementProtocolClient::CallAccountMethod2(ProtocolCallContext* context, uint32_t value)
{
    return Request(*this, context, 2, {}, value);
}

bool AccountManagementProtocolClient::CallAccountMethod3(ProtocolCallContext* context, uint32_t value,
                                                         const DateTime& date, const String& text, Result* result)
{
    return Request(*this, context, 3, {result}, value, date, text);
}

bool AccountManagementProtocolClient::CallChangePassword(ProtocolCallContext* context, const String& key, bool* done)
{
    return Request(*this, context, Method::ChangePassword, {done}, key);
}

bool AccountManagementProtocolClient::CallAccountMethod5(ProtocolCallContext* context, uint32_t value, bool* done)
{
    return Request(*this, context, 5, {done}, value);
}

bool AccountManagementProtocolClient::CallAccountMethod6(ProtocolCallContext* context, uint32_t value, String* text)
{
    return Request(*this, context, 6, {text}, value);
}

bool AccountManagementProtocolClient::CallGetAccountData(ProtocolCallContext* context, Result* result,
                                                         AccountData* account)
{
    return Request(*this, context, Method::GetAccountData, {result, account});
}

bool AccountManagementProtocolClient::CallGetCustomData(ProtocolCallContext* context, bool* done, DataHolder* data)
{
    return Request(*this, context, Method::GetCustomData, {done, data});
}

bool AccountManagementProtocolClient::CallGetCustomDataOf(ProtocolCallContext* context, uint32_t principalId, bool* done,
                                                          DataHolder* data)
{
    return Request(*this, context, Method::GetCustomDataOf, {done, data}, principalId);
}

bool AccountManagementProtocolClient::CallGetCustomDataOfList(ProtocolCallContext* context,
                                                              const AccountIdList& principalIds, bool* done,
                                                              DataHolderList* data)
{
    return Request(*this, context, Method::GetCustomDataOfList, {done, data}, principalIds);
}

bool AccountManagementProtocolClient::CallAccountMethod11(ProtocolCallContext* context, const String& text,
                                                          Result* result)
{
    return Request(*this, context, 11, {result}, text);
}

bool AccountManagementProtocolClient::CallAccountMethod12(ProtocolCallContext* context, const String& text,
                                                          Result* result)
{
    return Request(*this, context, 12, {result}, text);
}

bool AccountManagementProtocolClient::CallPutCustomData(ProtocolCallContext* context, const DataHolder& publicData,
                                                        const DataHolder& privateData, Result* result)
{
    if (publicData.IsEmpty() || privateData.IsEmpty())
        return false;
    return Request(*this, context, Method::PutCustomData, {result}, publicData, privateData);
}

bool AccountManagementProtocolClient::CallFindByNameRegex(ProtocolCallContext* context, uint32_t value,
                                                          const String& pattern, const ResultRange& range,
                                                          BasicAccountInfoList* found)
{
    return Request(*this, context, Method::FindByNameRegex, {found}, value, pattern, range);
}

bool AccountManagementProtocolClient::CallAccountMethod15(ProtocolCallContext* context, uint32_t value,
                                                          const DateTime& date, const String& text)
{
    return Request(*this, context, 15, {}, value, date, text);
}

bool AccountManagementProtocolClient::CallAccountMethod16(ProtocolCallContext* context, uint32_t value,
                                                          const DateTime& date, const String& text)
{
    return Request(*this, context, 16, {}, value, date, text);
}

bool AccountManagementProtocolClient::CallAccountMethod17(ProtocolCallContext* context, const String& text)
{
    return Request(*this, context, 17, {}, text);
}

bool AccountManagementProtocolClient::CallAccountMethod18(ProtocolCallContext* context, uint32_t value, String* text)
{
    return Request(*this, context, 18, {text}, value);
}

bool AccountManagementProtocolClient::CallAccountMethod19(ProtocolCallContext* context, uint32_t value, DateTime* first,
                                                          DateTime* second, DateTime* third)
{
    return Request(*this, context, 19, {first, second, third}, value);
}

bool AccountManagementProtocolClient::CallAccountMethod20(ProtocolCallContext* context, bool* done)
{
    return Request(*this, context, 20, {done});
}

bool AccountManagementProtocolClient::CallCreateAccountWithCustomData(ProtocolCallContext* context, const String& name,
                                                                      const String& key, uint32_t flags,
                                                                      const String& email, const DataHolder& publicData,
                                                                      const DataHolder& privateData)
{
    if (publicData.IsEmpty() || privateData.IsEmpty())
        return false;
    return Request(*this, context, Method::CreateAccountWithCustomData, {}, name, key, flags, email, publicData,
                   privateData);
}

bool AccountManagementProtocolClient::CallGetAccountInfo(ProtocolCallContext* context, AccountData* account,
                                                         CustomDataHolder<PublicData>* publicData,
                                                         CustomDataHolder<PrivateData>* privateData)
{
    return Request(*this, context, Method::GetAccountInfo, {account, publicData, privateData});
}

bool AccountManagementProtocolClient::CallUpdateAccount(ProtocolCallContext* context, const String& key,
                                                        const String& email, const DataHolder& publicData,
                                                        const DataHolder& privateData)
{
    if (publicData.IsEmpty() || privateData.IsEmpty())
        return false;
    return Request(*this, context, Method::UpdateAccount, {}, key, email, publicData, privateData);
}

bool AccountManagementProtocolClient::CallChangePasswordByGuest(ProtocolCallContext* context, const String& name,
                                                                const String& email, const String& key)
{
    return Request(*this, context, Method::ChangePasswordByGuest, {}, name, email, key);
}

bool AccountManagementProtocolClient::CallFindByNameLike(ProtocolCallContext* context, uint32_t value,
                                                         const String& pattern, const ResultRange& range,
                                                         BasicAccountInfoList* found)
{
    return Request(*this, context, Method::FindByNameLike, {found}, value, pattern, range);
}

bool AccountManagementProtocolClient::CallCustomCreateAccount(ProtocolCallContext* context, const String& name,
                                                              const String& key, uint32_t flags, const String& email,
                                                              const DataHolder& customData, uint32_t* principalId)
{
    if (customData.IsEmpty())
        return false;
    return Request(*this, context, Method::CustomCreateAccount, {principalId}, name, key, flags, email, customData);
}

bool AccountManagementProtocolClient::CallLookupOrCreateAccount(ProtocolCallContext* context, const String& name,
                                                                const String& key, uint32_t flags, const String& email,
                                                                const DataHolder& customData, uint32_t* principalId)
{
    if (customData.IsEmpty())
        return false;
    return Request(*this, context, Method::LookupOrCreateAccount, {principalId}, name, key, flags, email, customData);
}

bool AccountManagementProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    case 1: case 3: case 11: case 12: case 13:
        return ReadOuts<Result>(response, context);
    case 4: case 5: case 20:
        return ReadOuts<bool>(response, context);
    case 6: case 18:
        return ReadOuts<String>(response, context);
    case 7:
        return ReadOuts<Result, AccountData>(response, context);
    case 8: case 9:
        return ReadOuts<bool, DataHolder>(response, context);
    case 10:
        return ReadOuts<bool, DataHolderList>(response, context);
    case 14: case 25:
        return ReadOuts<BasicAccountInfoList>(response, context);
    case 19:
        return ReadOuts<DateTime, DateTime, DateTime>(response, context);
    case 22:
        return ReadOuts<AccountData, CustomDataHolder<PublicData>, CustomDataHolder<PrivateData>>(response, context);
    case 26: case 27:
        return ReadOuts<uint32_t>(response, context);
    case 2: case 15: case 16: case 17: case 21: case 23: case 24:
        return true;
    default:
        return false;
    }
}
}  // namespace Ostrel
