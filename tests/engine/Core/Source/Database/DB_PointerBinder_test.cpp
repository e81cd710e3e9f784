/*
 * Drives the pointer binder both through text assignment and through records added by hand. While
 * suspendCount is above zero, a path is noted down instead of being refused; once the count is
 * back at zero, Bind looks the noted paths up and fills the pointers. The binder belongs to the
 * object manager that the tests share with it, so every test here pairs CreatePointerBinder with
 * DestroyPointerBinder.
 */
#include "Database/DB_PointerBinder.h"
#include "DB_FileTestTypes.h"

class dbPointerBinderTest : public tdbFixture
{
protected:
    dbAttributeType* LinkAttribute() { return tdbAllKinds::GetStaticObjectType()->FindAttribute("Link"); }
};

TEST_F(dbPointerBinderTest, RecordsWhileSuspendedAndBindsAfterwards)
{
    tdbAllKinds* holder = Make<tdbAllKinds>(root, "holder");
    dbPointerBinder* binder = objects->CreatePointerBinder();
    // Suspension is a counter, not a flag: Bind does nothing until each increment has been matched
    // by a decrement.
    ++binder->suspendCount;
    // Empty and "NULL" are null pointers, never references.
    EXPECT_TRUE(LinkAttribute()->SetFromText(holder, "", nullptr));
    EXPECT_TRUE(LinkAttribute()->SetFromText(holder, "NULL", nullptr));
    EXPECT_EQ(binder->GetRecordCount(), 0u);
    EXPECT_TRUE(LinkAttribute()->SetFromText(holder, "/later/target", nullptr));
    EXPECT_EQ(binder->GetRecordCount(), 1u);
    EXPECT_EQ(holder->Link, nullptr);

    // The target comes into being after its path was recorded, so Bind has to look the path up
    // afresh rather than rely on the failed lookup at assignment.
    tdbAllKinds* target = Make<tdbAllKinds>(root->CreateFolderPath("later"), "target");
    binder->Bind();   // still suspended: nothing happens
    EXPECT_EQ(holder->Link, nullptr);
    EXPECT_EQ(binder->GetRecordCount(), 1u);
    --binder->suspendCount;
    binder->Bind();
    EXPECT_EQ(holder->Link, target);
    EXPECT_EQ(binder->GetRecordCount(), 0u);
    objects->DestroyPointerBinder();

    // Without a binder a missing target is refused.
    EXPECT_FALSE(LinkAttribute()->SetFromText(holder, "/missing", nullptr));
}

TEST_F(dbPointerBinderTest, CreatesPlaceholdersWhenAsked)
{
    tdbAllKinds* holder = Make<tdbAllKinds>(root, "holder");
    dbPointerBinder* binder = objects->CreatePointerBinder();
    binder->createPlaceholders = true;
    ++binder->suspendCount;
    LinkAttribute()->SetFromText(holder, "a/b/c", nullptr);
    // "a/b/c" splits into folder "a/b" and name "c"; "toplevel" has no folder part, and that is
    // what makes it fail below.
    LinkAttribute()->SetFromText(holder, "toplevel", nullptr);
    --binder->suspendCount;
    twLogCapture log;
    binder->Bind();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Creating proxy for reference to a/b/c"), std::string::npos);
    dbNamedObject* placeholder = objects->FindObjectByPath("a/b/c");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->GetObjectType()->GetTypeName(), "tdbAllKinds");
    // A target directly in the root gets no placeholder.
    EXPECT_NE(text.find("Failed to create folder "), std::string::npos);
    // Two records went in and one was bound. The unresolved one stays for a later Bind.
    EXPECT_EQ(binder->GetRecordCount(), 1u);
    EXPECT_NE(text.find("Unable to bind pointer attribute 'Link' to 'toplevel'"), std::string::npos);
    objects->DestroyPointerBinder();
}

TEST_F(dbPointerBinderTest, ForgetsTheRecordsOfObjectsThatGoAway)
{
    tdbAllKinds* holder = Make<tdbAllKinds>(root, "holder");
    dbPointerBinder* binder = objects->CreatePointerBinder();
    ++binder->suspendCount;
    // The record made while currentOwner is set belongs to that owner, which is how ForgetOwner
    // finds it again.
    binder->currentOwner = holder;
    LinkAttribute()->SetFromText(holder, "/x", nullptr);
    binder->currentOwner = nullptr;
    EXPECT_EQ(binder->GetRecordCount(), 1u);
    binder->ForgetOwner(holder);
    EXPECT_EQ(binder->GetRecordCount(), 0u);
    objects->DestroyPointerBinder();
}

TEST_F(dbPointerBinderTest, NeverBindsAPointerToAnObjectOfAnotherTypeOrToAFolder)
{
    dbFolder* things = root->CreateFolderPath("things");
    Make<tdbOther>(things, "other");
    tdbDerived* derived = Make<tdbDerived>(things, "derived");
    tdbAllKinds* holder = Make<tdbAllKinds>(root, "holder");

    dbPointerBinder* binder = objects->CreatePointerBinder();
    ++binder->suspendCount;
    // AddReference records a path directly, without the lookup that SetFromText would do first on
    // targets that already exist.
    binder->AddReference(LinkAttribute(), holder, "/things/other");
    binder->AddReference(LinkAttribute(), holder, "things");   // a relative path reaches the folder
    --binder->suspendCount;
    twLogCapture log;
    binder->Bind();
    EXPECT_EQ(holder->Link, nullptr);
    // Both targets were found but do not fit, so their records are dropped. Only a target that
    // cannot be found keeps its record.
    EXPECT_EQ(binder->GetRecordCount(), 0u);
    EXPECT_NE(log.Text().find("cannot point to '/things/other' of type 'tdbOther'"), std::string::npos);
    EXPECT_NE(log.Text().find("cannot point to 'things' of type 'Folder'"), std::string::npos);
    objects->DestroyPointerBinder();

    // A derived type fits.
    EXPECT_TRUE(dbPointerBinder_IsFitTarget(LinkAttribute(), "/things/derived"));
    EXPECT_TRUE(LinkAttribute()->SetFromText(holder, "/things/derived", nullptr));
    EXPECT_EQ(holder->Link, derived);
}
