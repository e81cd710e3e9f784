#pragma once
// The account service's records: the public and private custom data (data records that travel in
// a data holder under their type name), the account's plain fields, a name-search result, and
// the two local records the account pages edit (AccountInfo, PasswordRecoveryInfo). The typed
// password never travels; it is wiped whenever it is replaced or released.

#include "kit/Calls/Core/Data.h"
#include "kit/Core/DateTime.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"
#include "kit/Records/RecordFields.h"

namespace Ostrel
{
// Clears a text's characters in place before it is released or replaced.
void WipeText(String& text);

class AccountInfoPublicData : public DataRecord<AccountInfoPublicData, PublicData>
{
public:
    static const char* const TypeName;

    AccountInfoPublicData() { Reset(); }
    AccountInfoPublicData(const AccountInfoPublicData&) = default;
    AccountInfoPublicData& operator=(const AccountInfoPublicData&) = default;
    // A copy with every field, not an empty record.
    Data* CreateInstance() const override { return new AccountInfoPublicData(*this); }
    void Reset();

    auto Fields() const { return std::tie(realName, gender, birthDate, country, custom1, custom2, custom3); }
    auto Fields() { return std::tie(realName, gender, birthDate, country, custom1, custom2, custom3); }
    bool operator==(const AccountInfoPublicData& other) const { return Fields() == other.Fields(); }

    String realName;
    bool gender = true;  // true: male
    DateTime birthDate;
    String country;
    String custom1;
    String custom2;
    String custom3;
};

class AccountInfoPrivateData : public DataRecord<AccountInfoPrivateData, PrivateData>
{
public:
    static const char* const TypeName;

    AccountInfoPrivateData() = default;
    AccountInfoPrivateData(const AccountInfoPrivateData&) = default;
    AccountInfoPrivateData& operator=(const AccountInfoPrivateData&) = default;
    ~AccountInfoPrivateData() override { WipeText(answer); }
    Data* CreateInstance() const override { return new AccountInfoPrivateData(*this); }
    void Reset();

    auto Fields() const { return std::tie(secretQuestion, answer); }
    auto Fields() { return std::tie(secretQuestion, answer); }
    bool operator==(const AccountInfoPrivateData& other) const { return Fields() == other.Fields(); }

    String secretQuestion;
    String answer;
};

class _DDL_AccountData : public RootObject
{
public:
    virtual ~_DDL_AccountData() = default;
    auto Fields() const { return std::tie(principalId, name, flags, email, date1, date2, text1, date3, text2); }
    auto Fields() { return std::tie(principalId, name, flags, email, date1, date2, text1, date3, text2); }
    bool operator==(const _DDL_AccountData& other) const { return Fields() == other.Fields(); }

    uint32_t principalId = 0;
    String name;
    uint32_t flags = 0;  // given at creation
    String email;
    // Filled and read by the back end only.
    DateTime date1;
    DateTime date2;
    String text1;
    DateTime date3;
    String text2;
};

class AccountData : public _DDL_AccountData
{
};

class _DDL_BasicAccountInfo : public RootObject
{
public:
    virtual ~_DDL_BasicAccountInfo() = default;
    auto Fields() const { return std::tie(principalId, name); }
    auto Fields() { return std::tie(principalId, name); }
    bool operator==(const _DDL_BasicAccountInfo& other) const { return Fields() == other.Fields(); }

    uint32_t principalId = 0;
    String name;
};

class BasicAccountInfo : public _DDL_BasicAccountInfo
{
};

// A data holder that holds only records of kind T. A received record of another kind is refused:
// the stream's flag is set and the held record stays.
template <class T>
class CustomDataHolder : public AnyObjectHolder<Data, String>
{
public:
    CustomDataHolder() = default;
    // Takes the record.
    explicit CustomDataHolder(T* record) : AnyObjectHolder<Data, String>(record) {}

    T* Get() const { return static_cast<T*>(AnyObjectHolder<Data, String>::Get()); }
    T* Release() { return static_cast<T*>(AnyObjectHolder<Data, String>::Release()); }
    void Reset(T* record = nullptr) { AnyObjectHolder<Data, String>::Reset(record); }

    bool Read(ByteStream& stream, Adapter& adapter)
    {
        Data* record = nullptr;
        const bool read = adapter.Read(stream, record);
        if (!read || record == nullptr || !record->IsAKindOf(T::TypeName))
        {
            delete record;
            stream.SetError();
            return false;
        }
        Reset(static_cast<T*>(record));
        return true;
    }
    bool Read(ByteStream& stream) { return Read(stream, *AnyDataAdapter::GetInstance()); }
    bool Write(ByteStream& stream) const { return Write(stream, *AnyDataAdapter::GetInstance()); }
    using AnyObjectHolder<Data, String>::Write;
};

// The account being created or edited: the typed password, the account's fields and its two
// custom records. The getters return references into the held records, which the pages edit.
class AccountInfo : public RootObject
{
public:
    AccountInfo();
    ~AccountInfo();
    AccountInfo(const AccountInfo&) = delete;
    AccountInfo& operator=(const AccountInfo&) = delete;

    String& GetPassword() { return password; }
    // Wipes the previous password.
    void SetPassword(const String& text);
    String& GetName() { return accountData.name; }
    String& GetSecretQuestion() { return Private().secretQuestion; }
    void SetSecretQuestion(const String& text) { Private().secretQuestion = text; }
    String& GetAnswer() { return Private().answer; }
    void SetAnswer(const String& text);
    String& GetRealName() { return Public().realName; }
    void SetRealName(const String& text) { Public().realName = text; }
    bool& GetGender() { return Public().gender; }
    void SetGender(bool male) { Public().gender = male; }
    DateTime& GetBirthDate() { return Public().birthDate; }
    void SetBirthDate(const DateTime& date) { Public().birthDate = date; }
    String& GetCountry() { return Public().country; }
    void SetCountry(const String& text) { Public().country = text; }
    // Index 1..3; any other reads custom1 and sets nothing.
    String& GetCustom(uint32_t index);
    void SetCustom(uint32_t index, const String& text);

    // Defaults in both custom records, no name, e-mail or password; the id, flags and dates stay.
    void Clear();
    // Copies the password and the account's fields, and clones the other's custom records.
    void Assign(const AccountInfo& other);

    // The held records; a holder found empty or holding another kind gets a default record.
    AccountInfoPrivateData& Private();
    AccountInfoPublicData& Public();

    String password;
    AccountData accountData;
    CustomDataHolder<PrivateData> privateData;
    CustomDataHolder<PublicData> publicData;
};

// What the forgotten-password pages gather.
class PasswordRecoveryInfo : public RootObject
{
public:
    void Clear();

    String name;
    String email;
    String secretQuestion;
};
}  // namespace Ostrel
