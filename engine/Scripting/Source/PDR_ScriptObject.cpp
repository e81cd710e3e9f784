/*
 * Implements script objects as sorted property trees with a parent to fall back on, plus their log
 * dump and their creation in a garbage-collected heap. Writes touch the object itself: they search
 * its tree first, then insert a node from the shared pool and rebalance. Reads go on to the
 * parents, but stop at the first object with no properties of its own. Node pointers survive
 * insertions, while a removal or clear may free or refill nodes and gives the map a new revision.
 */
#include "Scripting/PDR_ScriptObject.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "Memory/MEM_GCPool.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Deeper object trees are dumped as a marker: plain pointers may form a loop.
constexpr uint32_t kDumpMaxDepth = 64;

// With -1 for an absent child, a leaf's height comes out as 1 + max(-1, -1) = 0.
int32_t PropertyHeight(const pdrPropertyNode* node)
{
    return node != nullptr ? node->height : -1;
}

void PropertyUpdateHeight(pdrPropertyNode* node)
{
    node->height = 1 + std::max(PropertyHeight(node->left), PropertyHeight(node->right));
}

// The left child becomes the root of the subtree.
pdrPropertyNode* PropertyRotateRight(pdrPropertyNode* node)
{
    pdrPropertyNode* pivot = node->left;
    node->left = pivot->right;
    if (node->left != nullptr)
        node->left->parent = node;
    pivot->right = node;
    pivot->parent = node->parent;
    node->parent = pivot;
    // node now hangs below pivot, so its height must be right before pivot's is computed. The
    // caller has to store the returned pivot in the link that held node.
    PropertyUpdateHeight(node);
    PropertyUpdateHeight(pivot);
    return pivot;
}

// The right child becomes the root of the subtree.
pdrPropertyNode* PropertyRotateLeft(pdrPropertyNode* node)
{
    pdrPropertyNode* pivot = node->right;
    node->right = pivot->left;
    if (node->right != nullptr)
        node->right->parent = node;
    pivot->left = node;
    pivot->parent = node->parent;
    node->parent = pivot;
    PropertyUpdateHeight(node);
    PropertyUpdateHeight(pivot);
    return pivot;
}

std::atomic<uint64_t> s_mapRevisions{0};

uint64_t NextMapRevision()
{
    return s_mapRevisions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ScriptObjectDestroyInHeap(void* data)
{
    static_cast<pdrScriptObject*>(data)->~pdrScriptObject();
}

// The value's text with every "&" written as "&amp;".
void ScriptObjectEscapeText(const char* text, char* out, size_t size)
{
    size_t used = 0;
    for (; *text != '\0' && used + 1 < size; ++text)
    {
        if (*text == '&')
        {
            // The entity goes in whole or the text ends here: five characters and the terminator
            // must fit, so with size 8 it is written at used 2 but not at 3.
            if (used + 5 >= size)
                break;
            crCStr_Copy(out + used, "&amp;", size - used);
            used += 5;
        }
        else
            out[used++] = *text;
    }
    out[used] = '\0';
}
}  // namespace

pdrScriptObjectPropertyPool::pdrScriptObjectPropertyPool(uint32_t capacity)
    : utlObjectPool<pdrPropertyNode>("pindrel script object properties")
{
    Initialise(capacity);
}

// ---------------------------------------------------------------------------
// Property map

pdrPropertyMap::pdrPropertyMap()
    : m_pool(pdrScriptObjectPropertyPool::GetInstance()), m_root(nullptr), m_count(0), m_revision(NextMapRevision())
{
}

pdrPropertyNode* pdrPropertyMap::Find(const pdrOperand& name) const
{
    pdrPropertyNode* node = m_root;
    while (node != nullptr)
    {
        const int32_t order = name.CompareText(node->key);
        if (order == 0)
            return node;
        node = order < 0 ? node->left : node->right;
    }
    return nullptr;
}

pdrPropertyNode* pdrPropertyMap::FindOrInsert(const pdrString& name)
{
    if (pdrPropertyNode* node = Find(name))
        return node;
    // A map built before the pool existed got null in its constructor, so it asks again here.
    if (m_pool == nullptr)
        m_pool = pdrScriptObjectPropertyPool::GetInstance();
    if (m_pool == nullptr)
    {
        crLog_Error("pdrPropertyMap::FindOrInsert - no script object property pool\n");
        return nullptr;
    }
    pdrPropertyNode* found = nullptr;
    m_root = Insert(m_root, name, found);
    if (m_root != nullptr)
        m_root->parent = nullptr;
    return found;
}

// Inserts below node and returns the subtree's new root; found is the new node,
// or stays null when the pool had none (the tree is then unchanged).
pdrPropertyNode* pdrPropertyMap::Insert(pdrPropertyNode* node, const pdrString& name, pdrPropertyNode*& found)
{
    if (node == nullptr)
    {
        pdrPropertyNode* created = m_pool->TryAllocate();
        if (created == nullptr)
            return nullptr;
        created->left = created->right = created->parent = nullptr;
        created->height = 0;
        created->key = name;
        created->value = pdrOperand();
        ++m_count;
        found = created;
        return created;
    }
    const int32_t order = name.CompareText(node->key);
    if (order < 0)
    {
        pdrPropertyNode* child = Insert(node->left, name, found);
        if (found == nullptr)
            return node;
        node->left = child;
        child->parent = node;
        if (PropertyHeight(node->left) - PropertyHeight(node->right) == 2)
        {
            // A name beyond the left child sits in that child's right subtree, where one rotation
            // would only move the imbalance across. With c, a, b inserted in that order, a is
            // first rotated left to put b above it, then c is rotated right, leaving b as root.
            if (!name.LessText(node->left->key))
                node->left = PropertyRotateLeft(node->left);
            node = PropertyRotateRight(node);
        }
    }
    else if (order > 0)
    {
        pdrPropertyNode* child = Insert(node->right, name, found);
        if (found == nullptr)
            return node;
        node->right = child;
        child->parent = node;
        if (PropertyHeight(node->right) - PropertyHeight(node->left) == 2)
        {
            if (!name.GreaterText(node->right->key))
                node->right = PropertyRotateRight(node->right);
            node = PropertyRotateLeft(node);
        }
    }
    else
    {
        found = node;
    }
    PropertyUpdateHeight(node);
    return node;
}

void pdrPropertyMap::Remove(const pdrOperand& name)
{
    pdrOperand target(name);
    pdrPropertyNode** link = &m_root;
    pdrPropertyNode* parent = nullptr;
    pdrPropertyNode* node = m_root;
    while (node != nullptr)
    {
        const int32_t order = target.CompareText(node->key);
        if (order != 0)
        {
            parent = node;
            link = order < 0 ? &node->left : &node->right;
            node = *link;
            continue;
        }
        m_revision = NextMapRevision();
        if (node->left != nullptr)
        {
            // The greatest name of the left subtree moves here; that name then leaves the subtree.
            pdrPropertyNode* greatest = node->left;
            // For m with left child f and f's right child k, k's name and value overwrite those in
            // m's node, then the loop looks for k from f down and frees the node it was in. If
            // that node has a left child too, the same move repeats there.
            while (greatest->right != nullptr)
                greatest = greatest->right;
            node->key = greatest->key;
            node->value = greatest->value;
            target = greatest->key;
            parent = node;
            link = &node->left;
            node = node->left;
            continue;
        }
        *link = node->right;
        if (node->right != nullptr)
            node->right->parent = parent;
        --m_count;
        m_pool->Free(node);
        return;
    }
}

void pdrPropertyMap::Clear()
{
    // An empty map has no node to lose: it keeps its revision (frames clear their empty locals
    // at every end).
    if (m_root == nullptr)
        return;
    // Detached first: releasing a value may run code that reads this map.
    pdrPropertyNode* root = m_root;
    m_root = nullptr;
    m_count = 0;
    m_revision = NextMapRevision();
    FreeTree(root);
}

// Recursion covers the left subtrees and the loop follows the right links. A node exists only once
// FindOrInsert has found the pool, so m_pool is set here.
void pdrPropertyMap::FreeTree(pdrPropertyNode* node)
{
    while (node != nullptr)
    {
        FreeTree(node->left);
        pdrPropertyNode* right = node->right;
        m_pool->Free(node);
        node = right;
    }
}

const pdrPropertyNode* pdrPropertyMap::GetAt(uint32_t index) const
{
    // In-order walk by parent links.
    const pdrPropertyNode* node = m_root;
    while (node != nullptr && node->left != nullptr)
        node = node->left;
    // With b as root over a and c, index 0 is a; a has no right child, so the walk climbs to b for
    // 1, then goes down to c for 2. From c it climbs past b, whose right child it came from, and
    // ends at null.
    for (uint32_t at = 0; node != nullptr && at < index; ++at)
    {
        if (node->right != nullptr)
        {
            node = node->right;
            while (node->left != nullptr)
                node = node->left;
        }
        else
        {
            const pdrPropertyNode* child = node;
            node = node->parent;
            while (node != nullptr && node->right == child)
            {
                child = node;
                node = node->parent;
            }
        }
    }
    return node;
}

// ---------------------------------------------------------------------------
// Script object

void pdrScriptObject::GetProperty(pdrOperand& result, const pdrOperand& name) const
{
    const char* text = name.GetString();
    // Answered before any lookup, even for an empty object, so a property stored under this name
    // is not seen here, though FindProperty would find it. The first letter spares other names the
    // full compare.
    if (text != nullptr && text[0] == 't' && crCStr_Equal(text, "this"))
    {
        result = pdrOperand(const_cast<pdrScriptObject*>(this));
        return;
    }
    // Lookups reach the parent only once the object has a property of its own.
    if (m_properties.IsEmpty())
    {
        result = pdrOperand();
        return;
    }
    if (const pdrPropertyNode* node = m_properties.Find(name))
    {
        result = node->value;
        return;
    }
    if (m_parent != nullptr)
        m_parent->GetProperty(result, name);
    else
        result = pdrOperand();
}

pdrOperand pdrScriptObject::GetProperty(const pdrOperand& name) const
{
    pdrOperand result;
    GetProperty(result, name);
    return result;
}

const pdrPropertyNode* pdrScriptObject::FindProperty(const pdrOperand& name) const
{
    const pdrScriptObject* object = this;
    // With child {a}, parent {} and grandparent {b}, looking up b on the child ends at the empty
    // parent and gives null.
    while (object != nullptr && !object->m_properties.IsEmpty())
    {
        if (const pdrPropertyNode* node = object->m_properties.Find(name))
            return node;
        object = object->m_parent;
    }
    return nullptr;
}

// A name held only by a parent gets a new node here, which hides the parent's value and leaves it
// unchanged.
pdrPropertyNode* pdrScriptObject::SetOwnProperty(const pdrString& name, const pdrOperand& value)
{
    pdrPropertyNode* node = m_properties.FindOrInsert(name);
    if (node != nullptr)
        node->value = value;
    return node;
}

// An uncounted link back to an owner keeps the two from holding each other alive through their
// counts.
void pdrScriptObject::SetPropertyWeak(const pdrString& name, const pdrOperand& value)
{
    if (pdrPropertyNode* node = m_properties.FindOrInsert(name))
        node->value = value.BorrowedCopy();
}

void pdrScriptObject::DefineProperty(const pdrString& name, const pdrOperand& value, bool force)
{
    // HasProperty does not reach the parent of an object without properties of its own, so such an
    // object stores the value even when its parent has the name.
    if (force || !HasProperty(name))
        SetProperty(name, value);
}

// Only the object's own property goes. A parent's value of that name then shows again, unless this
// was the last own property, after which lookups no longer reach the parent.
void pdrScriptObject::RemoveProperty(const pdrOperand& name)
{
    m_properties.Remove(name);
}

// The pointer leads into the tree node, so a removal or clear may change or free the name behind
// it; copy the name before changing the object that way.
const pdrString* pdrScriptObject::GetPropertyNameAt(uint32_t index) const
{
    const pdrPropertyNode* node = m_properties.GetAt(index);
    return node != nullptr ? &node->key : nullptr;
}

void pdrScriptObject::DumpXml(uint32_t depth) const
{
    char indent[kDumpMaxDepth + 2];
    // Capped so that the tabs and the terminator stay within indent, whatever depth the caller
    // starts from.
    const uint32_t tabs = std::min(depth, kDumpMaxDepth);
    for (uint32_t i = 0; i < tabs; ++i)
        indent[i] = '\t';
    indent[tabs] = '\0';

    for (uint32_t index = 0;; ++index)
    {
        const pdrPropertyNode* node = m_properties.GetAt(index);
        if (node == nullptr)
            break;
        const char* name = node->key.GetString();
        if (name == nullptr)
            name = "";
        const pdrOperand& value = node->value;
        if (value.GetType() == pdrType_ScriptObject)
        {
            if (value.IsReference())
                crLog_Info("%s<%s type=\"Script Object\" allocationId=\"%d\" refCount=\"%d\">\n", indent, name,
                           value.GetHeapId(), int32_t(value.GetHeapRefCount()));
            else
                crLog_Info("%s<%s type=\"Script Object\">\n", indent, name);
            const pdrScriptObject* object = value.GetScriptObject();
            // This test and the next cut loops made by self links and borrowed upward links. Other
            // loops end at the depth limit, where an object gets its tags but no contents.
            if (object == this)
                crLog_Info("%s\tthis\n", indent);
            else if (value.IsBorrowed())
                crLog_Info("%s\tupwards reference\n", indent);
            else if (object != nullptr && depth < kDumpMaxDepth)
                object->DumpXml(depth + 1);
            crLog_Info("%s</%s>\n", indent, name);
        }
        else if (value.GetType() == pdrType_Method)
        {
            if (value.IsReference())
                crLog_Info("%s<%s type=\"Script Method\"/>\n", indent, name);
        }
        else
        {
            char text[1024];
            value.ToString(text, sizeof(text));
            char escaped[1024];
            ScriptObjectEscapeText(text, escaped, sizeof(escaped));
            crLog_Info("%s<%s type=\"%s\">%s</%s>\n", indent, name, value.GetTypeName(), escaped, name);
        }
    }
}

bool pdrScriptObject::CreateInHeap(memGarbageCollectedPool* heap, pdrOperand& result)
{
    // Cleared first, so that result is Null when the heap has no room.
    result = pdrOperand();
    const memGCHandle handle = NewInHeap(heap);
    if (handle.IsEmpty())
        return false;
    result.SetReference(handle, pdrType_ScriptObject);
    return true;
}

memGCHandle pdrScriptObject::NewInHeap(memGarbageCollectedPool* heap)
{
    if (heap == nullptr)
        return memGCHandle();
    // The heap hands out raw bytes, so it is given a callback that runs the destructor, by which
    // the object's properties return to their pool.
    const int32_t id = heap->Allocate(sizeof(pdrScriptObject), true, ScriptObjectDestroyInHeap);
    if (id < 0)
        return memGCHandle();
    ::new (heap->Lookup(id)) pdrScriptObject();
    // The handle is made after the constructor has run, because giving back its count may end the
    // object and run the destructor.
    return memGCHandle(heap, id);
}
