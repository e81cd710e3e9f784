#pragma once
// The account each local user (0 to 3) is signed in with, least form: the lobbies read a user's
// state, name and id when players join. Stored accounts and their loader are not built.

#include "NG_System.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <string>

struct ngUserAccount
{
    enum State : int32_t
    {
        State_Stored = 0,
        State_Empty = 1,
        State_Chosen = 3,
        State_SignedIn = 4
    };

    int32_t m_state = State_Empty;
    uint64_t m_id = 0xFFFFFFFFu;
    uint8_t m_accountIndex = 16;
    std::string m_userName;

    bool IsSignedIn() const { return m_state == State_SignedIn; }
};

class ngUserAccountManager : public ngStandIn, public crSingleton<ngUserAccountManager>
{
public:
    static constexpr int32_t MaxUsers = 4;

    ngUserAccountManager();
    ~ngUserAccountManager() override;

    // The user's record; null outside 0..3.
    ngUserAccount* GetUser(int32_t user);
    const ngUserAccount* GetUser(int32_t user) const;
    // The user is signed in under the name and id.
    void SignIn(int32_t user, const std::string& name, uint64_t id);
    void SignOut(int32_t user);
    int32_t CountSignedIn() const;

private:
    ngUserAccount m_users[MaxUsers];
};
