/*
 * Gives UI elements fixed numbers, each group in its own block of a thousand, from fields at 1000
 * to table headers at 7000. Each enum sits in its own struct, so one word can name several
 * elements: Login is 2003 as an action, 4002 as a page and 5000 as a menu item. The enums are
 * unscoped over uint32_t, so an id turns into a plain integer without a cast, and from then on
 * only its range tells the group. UIElementName pairs such integers with names in a table that is
 * walked up to its end marker.
 */
#pragma once
// The numeric ids of the online UI's elements: fields, actions, notifications, pages, menu
// items, texts and table headers. The message table maps them to display texts; the id table
// (GetUIElementTable) gives each its symbolic name.

#include <cstdint>

namespace Ostrel
{
// Runs from 1000 to 1033 without a gap. Several of these words return in other groups with other
// numbers: Ranked is 1015 here, 6006 as a text and 7008 as a table header.
struct UIFieldID
{
    enum Id : uint32_t
    {
        Username = 1000,
        Password = 1001,
        VerifyPassword = 1002,
        Email = 1003,
        SecretQuestion = 1004,
        Answer = 1005,
        Realname = 1006,
        Gender = 1007,
        Birthdate = 1008,
        Country = 1009,
        ValidateSecretAnswer = 1010,
        EnterYourNewPassword = 1011,
        Description = 1012,
        NbPublic = 1013,
        NbPrivate = 1014,
        Ranked = 1015,
        Playername = 1016,
        Address = 1017,
        Port = 1018,
        AccessKey = 1019,
        GameMode = 1020,
        // The three Custom ids are consecutive, so the one at zero-based index i is Custom1 + i.
        Custom1 = 1021,
        Custom2 = 1022,
        Custom3 = 1023,
        // The ten Stats ids are consecutive as well: Stats1 + 4 is 1028, which is Stats5. An id
        // placed between them would break such arithmetic.
        Stats1 = 1024,
        Stats2 = 1025,
        Stats3 = 1026,
        Stats4 = 1027,
        Stats5 = 1028,
        Stats6 = 1029,
        Stats7 = 1030,
        Stats8 = 1031,
        Stats9 = 1032,
        Stats10 = 1033
    };
};

// Runs from 3000 to 3008, though it is declared before the actions at 2000: the order of the
// structs is not the order of the numbers. UINotification holds its id as a plain uint32_t, so the
// compiler does not check that it comes from this group.
struct UINotificationID
{
    enum Id : uint32_t
    {
        GameInvite = 3000,
        AcceptGameInvite = 3001,
        DeclineGameInvite = 3002,
        CancelGameParticipation = 3003,
        CancelGameInvitation = 3004,
        // A request is followed by its two answers, 3006 and 3007, in the same pattern as
        // GameInvite at 3000 with 3001 and 3002.
        FriendshipRequest = 3005,
        AcceptFriendship = 3006,
        DeclineFriendship = 3007,
        ChangeFriendStatus = 3008
    };
};

// Runs from 2000 to 2042 without a gap, so 2043 is the next free number; the block must stay below
// 3000, where the notifications begin.
struct UIActionID
{
    enum Id : uint32_t
    {
        Select = 2000,
        Next = 2001,
        Back = 2002,
        Login = 2003,
        Cancel = 2004,
        Ok = 2005,
        ForgotPassword = 2006,
        ChangeName = 2007,
        Create = 2008,
        Retry = 2009,
        Logout = 2010,
        Update = 2011,
        SearchAgain = 2012,
        Join = 2013,
        Browse = 2014,
        Accept = 2015,
        Decline = 2016,
        AddFriend = 2017,
        ViewPlayerInfo = 2018,
        Friends = 2019,
        Stats = 2020,
        QuitGame = 2021,
        ExitOnline = 2022,
        PlayOnline = 2023,
        Launch = 2024,
        RequestFriendship = 2025,
        NextPlayer = 2026,
        PlayAgain = 2027,
        Apply = 2028,
        Refresh = 2029,
        Quit = 2030,
        FriendsStats = 2031,
        ParticipantsStats = 2032,
        OwnStats = 2033,
        LeaderboardStats = 2034,
        Rating = 2035,
        InviteAnother = 2036,
        BackToGame = 2037,
        GameOver = 2038,
        Success = 2039,
        Error = 2040,
        InternalAction = 2041,
        StartGame = 2042
    };
};

// Runs from 4000 to 4040 without a gap. A page and the action or menu item of the same name are
// separate ids: Friends is 4031 here, 2019 as an action and 5009 as a menu item.
struct UIPageID
{
    enum Id : uint32_t
    {
        PlayOnline = 4000,
        ConfigureNetwork = 4001,
        Login = 4002,
        LoggingIn = 4003,
        ConnectionError = 4004,
        Multiplayer = 4005,
        Invitations = 4006,
        InvitedGame = 4007,
        CreateMatch = 4008,
        BrowseMatches = 4009,
        BrowseMatchesResult = 4010,
        CreateAccount = 4011,
        CreatingAccount = 4012,
        AccountCreationFailure = 4013,
        ConfirmIdentity = 4014,
        UpdateAccountInfo = 4015,
        RecoverPassword = 4016,
        ValidateSecretAnswer = 4017,
        ResetPassword = 4018,
        CreatingGame = 4019,
        JoiningGame = 4020,
        DeletingGame = 4021,
        WaitingForPlayers = 4022,
        AcceptingGameInvitation = 4023,
        Playing = 4024,
        GameDebriefing = 4025,
        QuickMatch = 4026,
        SearchingGames = 4027,
        FoundGame = 4028,
        PlayerActions = 4029,
        PlayerName = 4030,
        Friends = 4031,
        InviteToGame = 4032,
        RetryAddFriend = 4033,
        Stats = 4034,
        FriendsStats = 4035,
        ParticipantsStats = 4036,
        LeaderboardStats = 4037,
        PlayAgainJoin = 4038,
        External = 4039,
        Error = 4040
    };
};

// Runs from 5000 to 5018. AcceptGameInvite is 5012 here but 3001 as a notification, so the struct
// name has to be right even where both would compile.
struct UIMenuItemID
{
    enum Id : uint32_t
    {
        Login = 5000,
        CreateAccount = 5001,
        ConfigureNetwork = 5002,
        QuickMatch = 5003,
        BrowseMatches = 5004,
        CreateMatch = 5005,
        ShowInvitations = 5006,
        EditAccountInfo = 5007,
        Logout = 5008,
        Friends = 5009,
        Stats = 5010,
        InviteToGame = 5011,
        AcceptGameInvite = 5012,
        DeclineGameInvite = 5013,
        RequestFriendship = 5014,
        DeleteFriend = 5015,
        AcceptFriendship = 5016,
        // The matching notification uses another word, DeclineFriendship at 3007.
        DenyFriendship = 5017,
        JoinGame = 5018
    };
};

// Spans 6000 to 6062, but 6004 and 6040 belong to no text, so a loop over the range must cope with
// numbers that have no element.
struct UITextID
{
    enum Id : uint32_t
    {
        Welcome = 6000,
        NoGameFound = 6001,
        NoInvitFound = 6002,
        JoiningGame = 6003,
        Players = 6005,
        Ranked = 6006,
        Ranking = 6007,
        AvgRating = 6008,
        Description = 6009,
        WaitingForHost = 6010,
        GameMode = 6011,
        ConfirmPassword = 6012,
        ErrMsgWrongPasswordConfirm = 6013,
        ErrMsgUsernameEmpty = 6014,
        ErrMsgUserAlreadyExist = 6015,
        ErrMsgUserNotFound = 6016,
        // Sits among the ErrMsg ids without their prefix, and the ids from 6041 to 6044 start with
        // Err alone, so neither name nor position sorts errors from other texts.
        InvalidPassword = 6017,
        ErrMsgInvitation = 6018,
        ErrMsgAccCreation = 6019,
        ErrMsgAccNotFound = 6020,
        ErrMsgAccUpdate = 6021,
        ErrMsgGameCreation = 6022,
        ErrMsgQuickMatch = 6023,
        ErrMsgQuickMatchFull = 6024,
        ErrMsgQuickMatchVoid = 6025,
        ErrMsgJoiningGame = 6026,
        ErrMsgJoiningGameFull = 6027,
        ErrMsgJoiningGameVoid = 6028,
        ErrMsgJoiningGameNotAllowed = 6029,
        ErrMsgJoiningHostUnreachable = 6030,
        ErrMsgMatchNotExist = 6031,
        ErrMsgLoginGuest = 6032,
        ErrMsgLoginUser = 6033,
        ErrMsgGetFriends = 6034,
        ErrMsgAddFriend = 6035,
        ErrMsgGetInvitations = 6036,
        ErrMsgConnection = 6037,
        ErrMsgServerNotFound = 6038,
        ErrMsgOperation = 6039,
        ErrPlayAgain = 6041,
        ErrPlayAgainFull = 6042,
        ErrPlayAgainVoid = 6043,
        ErrNoSlots = 6044,
        ErrMsg = 6045,
        InvalidAns = 6046,
        DeleteGame = 6047,
        MsgInvitation = 6048,
        JoinGameHidden = 6049,
        EnterPassword = 6050,
        NameNotFound = 6051,
        SearchGames = 6052,
        SecretQuestion = 6053,
        Playername = 6054,
        EnumMale = 6055,
        EnumFemale = 6056,
        General = 6057,
        Any = 6058,
        // Xlib's headers define True and False as macros, and Status too, which the table headers
        // use; including them before this header would break these enums.
        True = 6059,
        False = 6060,
        Yes = 6061,
        No = 6062
    };
};

// Spans 7000 to 7015 with 7014 unused: GameMode follows Score after a gap.
struct UITableHeaderID
{
    enum Id : uint32_t
    {
        Name = 7000,
        Status = 7001,
        Rating = 7002,
        AvgRating = 7003,
        Playing = 7004,
        PlayingStatus = 7005,
        Description = 7006,
        NbPlayers = 7007,
        Ranked = 7008,
        Ranking = 7009,
        Playername = 7010,
        NewRating = 7011,
        Playtime = 7012,
        Score = 7013,
        GameMode = 7015
    };
};
// One row of the id table: an id and its symbolic name.
struct UIElementName
{
    // Ends the id table (the same value as UIElement::LASTID, no element).
    static constexpr uint32_t LASTID = 0xFFFFFFFF;
    // Has to be compared with LASTID before the row is used, since the table carries no count.
    uint32_t id;
    const char* name;
};

// The id table: every named id, group by group, ended by a row whose id is LASTID.
const UIElementName* GetUIElementTable();
}  // namespace Ostrel
