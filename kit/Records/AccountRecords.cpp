#include "kit/Records/AccountRecords.h"

#include <cstring>

namespace Ostrel
{
const char* const AccountInfoPublicData::TypeName = "AccountInfoPublicData";
const char* const AccountInfoPrivateData::TypeName = "AccountInfoPrivateData";

void WipeText(String& text)
{
    if (!text.IsNull())
        explicit_bzero(text.GetBuffer(), text.GetCapacity());
}

void AccountInfoPublicData::Reset()
{
    realName = "";
    gender = true;
    birthDate = DateTime();
    country = "";
    custom1 = "";
    custom2 = "";
    custom3 = "";
}

void AccountInfoPrivateData::Reset()
{
    secretQuestion = "";
    WipeText(answer);
    answer = "";
}

AccountInfo::AccountInfo() : privateData(new AccountInfoPrivateData()), publicData(new AccountInfoPublicData())
{
}

AccountInfo::~AccountInfo()
{
    WipeText(password);
}

void AccountInfo::SetPassword(const String& text)
{
    WipeText(password);
    password = text;
}

void AccountInfo::SetAnswer(const String& text)
{
    WipeText(Private().answer);
    Private().answer = text;
}

AccountInfoPrivateData& AccountInfo::Private()
{
    Data* held = privateData.AnyObjectHolder<Data, String>::Get();
    if (held == nullptr || !held->IsA(AccountInfoPrivateData::TypeName))
        privateData.Reset(new AccountInfoPrivateData());
    return *static_cast<AccountInfoPrivateData*>(privateData.Get());
}

AccountInfoPublicData& AccountInfo::Public()
{
    Data* held = publicData.AnyObjectHolder<Data, String>::Get();
    if (held == nullptr || !held->IsA(AccountInfoPublicData::TypeName))
        publicData.Reset(new AccountInfoPublicData());
    return *static_cast<AccountInfoPublicData*>(publicData.Get());
}

String& AccountInfo::GetCustom(uint32_t index)
{
    AccountInfoPublicData& data = Public();
    switch (index)
    {
    case 2:
        return data.custom2;
    case 3:
        return data.custom3;
    default:
        return data.custom1;
    }
}

void AccountInfo::SetCustom(uint32_t index, const String& text)
{
    if (index < 1 || index > 3)
        return;
    GetCustom(index) = text;
}

void AccountInfo::Clear()
{
    Private().Reset();
    Public().Reset();
    accountData.name = "";
    accountData.email = "";
    WipeText(password);
    password = "";
}

void AccountInfo::Assign(const AccountInfo& other)
{
    if (&other == this)
        return;
    SetPassword(other.password);
    accountData = other.accountData;
    // Clones through the records' own copies (a held record of a derived kind stays that kind).
    const Data* otherPrivate = other.privateData.AnyObjectHolder<Data, String>::Get();
    privateData.Reset(otherPrivate != nullptr ? static_cast<PrivateData*>(otherPrivate->CreateInstance())
                                              : new AccountInfoPrivateData());
    const Data* otherPublic = other.publicData.AnyObjectHolder<Data, String>::Get();
    publicData.Reset(otherPublic != nullptr ? static_cast<PublicData*>(otherPublic->CreateInstance())
                                            : new AccountInfoPublicData());
}

void PasswordRecoveryInfo::Clear()
{
    for (String* text : {&name, &email, &secretQuestion})
    {
        WipeText(*text);
        *text = "";
    }
}
}  // namespace Ostrel
