// The matchmaking screens' database types: "mmUiScreen" and its subclasses' names, whose create
// functions the matchmaking floor sets (a plain screen stands for a subclass until then, as in the
// data tools, which read and write the records only).
#include <cstring>

#include "Database/DB_Registration.h"
#include "MatchMaking/MM_UiScreen.h"

namespace
{
// One type-name holder per subclass (the type records key on the name).
template <int Kind>
struct mmUiScreenKind
{
};
// The size follows the name list, but the kinds below are numbered by hand. A new subclass needs
// the same index in kMmUiScreenSubclasses, in its fixed type name and in its registration.
constexpr int kSubclassCount = int(sizeof(kMmUiScreenSubclasses) / sizeof(kMmUiScreenSubclasses[0]));
// Read each time an object is made, so a function set later affects only the screens created after
// it.
dbCreateFunction s_create[kSubclassCount] = {};

template <int Kind>
dbNamedObject* mmUiScreen_CreateKind(dbObjectType* type, void* memory, void* extra)
{
    // The set function is used only when no memory is given; in a given block a plain mmUiScreen
    // is built. Either way the type is passed on, so a plain screen still reports the subclass's
    // type.
    if (s_create[Kind] != nullptr && memory == nullptr)
        return s_create[Kind](type, memory, extra);
    return mmUiScreen_Create<mmUiScreen>(type, memory, extra);
}

// Matches the two ways of creating: an object built in given memory has only its destructor run,
// and the block stays with its owner. The virtual destructor makes both branches right for
// subclasses.
void mmUiScreen_DestroyAny(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    if (inPlace)
        object->~dbNamedObject();
    else
        delete object;
}
} // namespace

DB_FIXED_TYPE_NAME(mmUiScreenKind<0>, "mmLobbyScreen");
DB_FIXED_TYPE_NAME(mmUiScreenKind<1>, "mmOnlineScreen");
DB_FIXED_TYPE_NAME(mmUiScreenKind<2>, "mmDebriefScreen");
DB_FIXED_TYPE_NAME(mmUiScreenKind<3>, "mmFilterScreen");
DB_FIXED_TYPE_NAME(mmUiScreenKind<4>, "mmLeaderboardScreen");
DB_FIXED_TYPE_NAME(mmUiScreenKind<5>, "mmSearchingGamesScreen");
DB_FIXED_TYPE_NAME(mmUiScreenKind<6>, "mmBrowseResultsScreen");

mmUiScreen::mmUiScreen() = default;
mmUiScreen::~mmUiScreen() = default;

dbObjectType* mmUiScreen::GetStaticObjectType()
{
    return dbClassTypeCache<mmUiScreen>::Get();
}

dbObjectType* mmUiScreen::GetObjectType() const
{
    // The type is noted after construction, so inside a constructor, or for a screen made
    // directly, this gives the mmUiScreen type.
    return m_madeAs != nullptr ? m_madeAs : GetStaticObjectType();
}

bool mmUiScreen_SetCreateFunction(const char* typeName, dbCreateFunction create)
{
    for (int i = 0; i < kSubclassCount; ++i)
        if (typeName != nullptr && std::strcmp(typeName, kMmUiScreenSubclasses[i]) == 0)
        {
            // Passing null here puts the plain screen back for that name.
            s_create[i] = create;
            return true;
        }
    return false;
}

DB_REGISTRATION_BODY(mmUiScreen, "mmUiScreen", &mmUiScreen_Create<mmUiScreen>, &mmUiScreen_DestroyAny,
                     dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(SupportedPages);
    DB_ATTRIBUTE(AnimationFileName);
}
// The bodies are empty because a kind adds no attributes: its pages and movie name come through
// the mmUiScreen base.
#define MM_UI_SCREEN_KIND(kind, name)                                                                                 \
    DB_REGISTRATION_BODY(mmUiScreenKind<kind>, name, &mmUiScreen_CreateKind<kind>, &mmUiScreen_DestroyAny,            \
                         dbReg.template Base<mmUiScreen>())                                                            \
    {                                                                                                                  \
    }
MM_UI_SCREEN_KIND(0, "mmLobbyScreen")
MM_UI_SCREEN_KIND(1, "mmOnlineScreen")
MM_UI_SCREEN_KIND(2, "mmDebriefScreen")
MM_UI_SCREEN_KIND(3, "mmFilterScreen")
MM_UI_SCREEN_KIND(4, "mmLeaderboardScreen")
MM_UI_SCREEN_KIND(5, "mmSearchingGamesScreen")
MM_UI_SCREEN_KIND(6, "mmBrowseResultsScreen")
#undef MM_UI_SCREEN_KIND
