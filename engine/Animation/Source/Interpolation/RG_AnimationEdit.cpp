/*
 * Converts animations between the in-memory image and an editable form whose channels own their
 * keys in vectors, and holds the editing steps that work on that form. An image is unpacked by
 * rgEditAnimation_FromImage, changed, then laid out by rgEditAnimation_BuildImage;
 * rgEditAnimation_CreateImage also fixes the result up for playing. Some steps edit an animation
 * in place, while the copying ones return a new one and leave their input alone. Root motion
 * extraction uses both forms: it plays a temporary image and appends the result to the editable
 * animation.
 */
#include "Interpolation/RG_AnimationEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Character/RG_SkeletonInstance.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "Memory/MEM_PoolTable.h"
#include "SF_Codec.h"

namespace
{
// Compares component by component, so q and -q count as different although they describe the same
// rotation.
bool QuaternionEqual(const maQuaternion& a, const maQuaternion& b, float tolerance)
{
    return std::fabs(a.w - b.w) <= tolerance && std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// Quaternion keys lie as four floats in the order w, x, y, z, so key 2 starts at float 8. The
// channel must be of the unpacked quaternion kind, as nothing here checks it.
maQuaternion GetQuaternion(const rgEditChannel& c, int32_t i)
{
    const float* v = &c.m_values[4 * size_t(i)];
    return maQuaternion(v[0], v[1], v[2], v[3]);
}
void PutQuaternion(std::vector<float>* values, const maQuaternion& q)
{
    values->insert(values->end(), {q.w, q.x, q.y, q.z});
}
maVector3D GetVector(const rgEditChannel& c, int32_t i)
{
    const float* v = &c.m_values[3 * size_t(i)];
    return maVector3D(v[0], v[1], v[2]);
}

bool IsQuaternionKind(uint32_t kind)
{
    return kind == rgChannelType_Quaternion;
}
bool IsScalarKind(uint32_t kind)
{
    return (kind >= rgChannelType_TranslationX && kind <= rgChannelType_TranslationZ) || kind == rgChannelType_Scalar;
}
bool IsAngleKind(uint32_t kind)
{
    return kind <= rgChannelType_AngleZ;
}

// A new channel of a kind with the head of another (joint, interpolate flag, name, key times).
rgEditChannelPtr CopyHead(const rgEditChannel& from, uint32_t kind)
{
    // The values stay empty. The caller has to add one value per copied key time before the
    // channel is sampled or written.
    rgEditChannelPtr c = std::make_unique<rgEditChannel>();
    c->m_descriptor = rgDescriptor_SetKind(from.m_descriptor, kind);
    c->m_name = from.m_name;
    c->m_ticks = from.m_ticks;
    return c;
}

rgEditChannelPtr NewChannel(uint32_t kind, int32_t joint, const std::string& name, const std::vector<float>& times)
{
    rgEditChannelPtr c = std::make_unique<rgEditChannel>();
    c->m_descriptor = rgDescriptor_Make(joint, kind, true);
    c->m_name = name;
    c->SetKeyTimes(times);
    return c;
}

maQuaternion AxisRotation(uint32_t kind, float angle)
{
    maRotationAboutAxis r;
    r.angle = angle;
    // Any kind other than the Y and Z angles turns about the X axis.
    r.axis = kind == rgChannelType_AngleY ? maVector3D(0, 1, 0)
                                          : (kind == rgChannelType_AngleZ ? maVector3D(0, 0, 1) : maVector3D(1, 0, 0));
    maQuaternion q;
    maQuaternion_FromRotationAboutAxis(&q, r);
    return q;
}

// Walks the union of the key times of up to three channels (absent ones skipped) up to the latest
// last key; at each time, every channel gives its key there or its sampled value.
template <typename Visit, typename SampleAt>
void WalkKeyUnion(const rgEditChannel* const channels[3], Visit visit, SampleAt sample)
{
    // A channel that is present but has no keys does not count towards the end of the walk. If
    // none has a key, nothing is visited.
    int32_t last = -1, total = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (channels[i] != nullptr && channels[i]->GetKeyCount() > 0)
        {
            last = std::max<int32_t>(last, channels[i]->m_ticks.back());
            total += channels[i]->GetKeyCount();
        }
    }
    if (last < 0)
        return;
    int32_t next[3] = {0, 0, 0};
    // Each pass uses up at least one key, so the total key count bounds the passes. Channels with
    // ticks 0, 10 and 0, 5 are visited at 0, 5 and 10: three passes for four keys.
    for (int32_t made = 0; made <= total; ++made)
    {
        int32_t tick = 0x7FFFFFFF;
        for (int i = 0; i < 3; ++i)
        {
            if (channels[i] != nullptr && next[i] < channels[i]->GetKeyCount())
                tick = std::min<int32_t>(tick, channels[i]->m_ticks[size_t(next[i])]);
        }
        if (tick == 0x7FFFFFFF)
            break;
        float values[3];
        for (int i = 0; i < 3; ++i)
        {
            const rgEditChannel* c = channels[i];
            if (c == nullptr)
                values[i] = 0.0f;
            else if (next[i] < c->GetKeyCount() && c->m_ticks[size_t(next[i])] == tick)
                values[i] = c->m_values[size_t(next[i]++)];
            else
                values[i] = sample(*c, float(tick) * rgTick_Seconds);
        }
        visit(float(tick) * rgTick_Seconds, values);
        if (tick >= last)
            break;
    }
}

// The tolerances are indexed by joint and must hold jointCount entries; a null array leaves the
// whole table as it is. Joint 0 and channels bound to no joint are not reduced.
void ReduceWith(std::vector<rgEditChannelPtr>& table, const float* tolerances, int32_t jointCount)
{
    if (tolerances == nullptr)
        return;
    for (rgEditChannelPtr& c : table)
    {
        const int32_t j = c->GetJoint();
        if (j > 0 && j < jointCount)
            c->ReduceKeys(tolerances[j]);
    }
}

void CloneTable(const std::vector<rgEditChannelPtr>& from, std::vector<rgEditChannelPtr>* to)
{
    for (const rgEditChannelPtr& c : from)
    {
        // Clone gives null for a compressed rotation, so such a channel is left out of the copy.
        if (rgEditChannelPtr copy = c->Clone())
            to->push_back(std::move(copy));
    }
}

// Carries over the name and duration and nothing else. Motion channel indices, spare word, version
// and count keep the defaults of a new rgEditAnimation.
rgEditAnimationPtr CopyNamed(const rgEditAnimation& from)
{
    rgEditAnimationPtr a = std::make_unique<rgEditAnimation>();
    a->m_name = from.m_name;
    a->m_duration = from.m_duration;
    return a;
}

bool JointOf(const rgSkeletonPrototype& skeleton, int32_t joint)
{
    return joint >= 0 && uint32_t(joint) < skeleton.GetJointCount();
}

// Moves the first channel of a table that the test picks into the extra table.
template <typename Pick>
void MoveFirst(rgEditAnimation* animation, uint32_t table, Pick pick)
{
    // Table must not be the extra table itself, since the push would then disturb the vector being
    // walked. The return straight after the erase matters as well: the iterator is no longer
    // valid.
    std::vector<rgEditChannelPtr>& t = animation->m_tables[table];
    for (auto i = t.begin(); i != t.end(); ++i)
    {
        if (pick(**i))
        {
            animation->m_tables[rgTable_Extra].push_back(std::move(*i));
            t.erase(i);
            return;
        }
    }
}
}  // namespace

uint32_t rgEditChannel::GetComponents() const
{
    const uint32_t kind = GetKind();
    if (kind == rgChannelType_Quaternion)
        return 4;
    if (kind == rgChannelType_Vector)
        return 3;
    // Relies on the order of the enumerators: the one-float kinds are numbered up to
    // rgChannelType_Scalar, and kinds beyond it, other than the two above, give 0.
    return kind <= rgChannelType_Scalar ? 1 : 0;
}

// The result borrows the channel's vectors and owns nothing, so it must not outlive a change to
// the keys. The search start is derived anew on each call, because edits may have changed the key
// count.
rgChannelKeys rgEditChannel::Keys() const
{
    rgChannelKeys keys;
    keys.m_descriptor = m_descriptor;
    keys.m_keyCount = GetKeyCount();
    keys.m_searchStart = rgChannel_SearchStart(keys.m_keyCount);
    keys.m_ticks = m_ticks.data();
    keys.m_values = GetKind() == rgChannelType_PackedQuaternion ? static_cast<const void*>(m_packed.data())
                                                                 : static_cast<const void*>(m_values.data());
    keys.m_angleMode = m_angleMode;
    keys.m_stream = m_stream.data();
    keys.m_streamLength = uint32_t(m_stream.size());
    keys.m_work = m_work.get();
    return keys;
}

// Replaces the key times and leaves the values alone; keeping the two in step is up to the caller.
void rgEditChannel::SetKeyTimes(const std::vector<float>& seconds)
{
    m_ticks.resize(seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i)
        m_ticks[i] = rgTime_ToTick(seconds[i]);
}

// Keeps the first key of each run of exactly equal values. Scalar keys 1, 1, 2, 2 at ticks 0, 5,
// 10, 15 become 1, 2 at ticks 0 and 10. Packed and compressed rotations are left as they are.
void rgEditChannel::RemoveRepeatedKeys()
{
    const uint32_t n = GetComponents();
    const uint32_t kind = GetKind();
    if (GetKeyCount() <= 1 || !(IsQuaternionKind(kind) || kind == rgChannelType_Vector || IsScalarKind(kind)))
        return;
    std::vector<uint16_t> ticks = {m_ticks[0]};
    std::vector<float> values(m_values.begin(), m_values.begin() + n);
    for (int32_t k = 1; k < GetKeyCount(); ++k)
    {
        const float* v = &m_values[size_t(k) * n];
        // The comparison is with the last key kept, which sits at the end of the new values.
        if (std::equal(v, v + n, values.end() - n))
            continue;
        ticks.push_back(m_ticks[size_t(k)]);
        values.insert(values.end(), v, v + n);
    }
    m_ticks = std::move(ticks);
    m_values = std::move(values);
}

// Walks the inner keys once and drops a key when the last kept key and the following key predict
// it within the tolerance. The first and last keys stay. Key times are taken in seconds, so uneven
// spacing is allowed for.
void rgEditChannel::ReduceKeys(float tolerance)
{
    const uint32_t kind = GetKind();
    const uint32_t n = GetComponents();
    const int32_t count = GetKeyCount();
    if (count <= 1 || !(IsQuaternionKind(kind) || kind == rgChannelType_Vector || IsScalarKind(kind)))
        return;
    std::vector<int32_t> kept = {0};
    for (int32_t b = 1; b <= count - 2; ++b)
    {
        const int32_t l = kept.back();
        const float tl = GetKeyTime(l), tb = GetKeyTime(b), tn = GetKeyTime(b + 1);
        bool keep;
        if (IsScalarKind(kind))
        {
            const float vl = m_values[size_t(l)], vb = m_values[size_t(b)], vn = m_values[size_t(b + 1)];
            // Scalars compare slopes, so their tolerance is in units per second, not in units.
            // Values 0, 1, 4 at 0, 1 and 2 seconds give slopes 1 and 2, and the middle key stays
            // for a tolerance below 1. Equal times take slope 1 in place of a division by zero.
            const float s1 = tb != tl ? (vb - vl) / (tb - tl) : 1.0f;
            const float s2 = tn != tl ? (vn - vl) / (tn - tl) : 1.0f;
            keep = std::fabs(s1 - s2) > tolerance;
        }
        else
        {
            // How far key b lies between its neighbours: times 1, 2 and 5 give 0.25. When both
            // neighbours share one time the prediction is the last kept key.
            const float f = tn != tl ? (tb - tl) / (tn - tl) : 0.0f;
            if (kind == rgChannelType_Quaternion)
            {
                maQuaternion predicted;
                maQuaternion_Slerp(&predicted, f, GetQuaternion(*this, l), GetQuaternion(*this, b + 1));
                keep = !QuaternionEqual(GetQuaternion(*this, b), predicted, tolerance);
            }
            else
            {
                maVector3D predicted;
                maVector3D::Lerp(&predicted, f, GetVector(*this, l), GetVector(*this, b + 1));
                keep = !maVector3D::IsEqual(GetVector(*this, b), predicted, tolerance);
            }
        }
        if (keep)
            kept.push_back(b);
    }
    // The count is at least 2 here, so the last key is never the one already kept at index 0.
    kept.push_back(count - 1);
    std::vector<uint16_t> ticks;
    std::vector<float> values;
    for (int32_t k : kept)
    {
        ticks.push_back(m_ticks[size_t(k)]);
        values.insert(values.end(), m_values.begin() + ptrdiff_t(size_t(k) * n), m_values.begin() + ptrdiff_t(size_t(k + 1) * n));
    }
    m_ticks = std::move(ticks);
    m_values = std::move(values);
}

// True for a single key that is exactly the identity rotation or zero. The test has no tolerance,
// and (-1, 0, 0, 0) does not pass although it is the same rotation.
bool rgEditChannel::IsConstantDefault() const
{
    const uint32_t kind = GetKind();
    if (GetKeyCount() != 1)
        return false;
    if (kind == rgChannelType_Quaternion)
        return m_values[0] == 1.0f && m_values[1] == 0.0f && m_values[2] == 0.0f && m_values[3] == 0.0f;
    if (kind == rgChannelType_Vector)
        return m_values[0] == 0.0f && m_values[1] == 0.0f && m_values[2] == 0.0f;
    if (IsScalarKind(kind))
        return m_values[0] == 0.0f;
    return false;
}

std::unique_ptr<rgEditChannel> rgEditChannel::Clone() const
{
    // The stream and the work block of a compressed channel are not copied by the steps below, so
    // such a channel gives null. Callers have to test for it.
    if (GetKind() == rgChannelType_CompressedQuaternion)
        return nullptr;
    rgEditChannelPtr c = CopyHead(*this, GetKind());
    c->m_values = m_values;
    c->m_packed = m_packed;
    c->m_angleTables[0] = m_angleTables[0];
    c->m_angleTables[1] = m_angleTables[1];
    c->m_angleMode = m_angleMode;
    return c;
}

maQuaternion rgEditChannel::SampleQuaternion(float time) const
{
    switch (GetKind())
    {
    case rgChannelType_Quaternion:
        return rgSample_Quaternion(Keys(), time);
    case rgChannelType_PackedQuaternion:
        return rgSample_PackedQuaternion(Keys(), time);
    case rgChannelType_CompressedQuaternion:
        return rgSample_CompressedQuaternion(Keys(), time);
    default:
        return maQuaternion_Identity;
    }
}

maVector3D rgEditChannel::SampleVector(float time) const
{
    return GetKind() == rgChannelType_Vector ? rgSample_Vector(Keys(), time) : maVector3D(0, 0, 0);
}

float rgEditChannel::SampleScalar(float time) const
{
    return GetComponents() == 1 ? rgSample_Scalar(Keys(), time) : 0.0f;
}

float rgEditChannel::SampleAngle(float time) const
{
    return IsAngleKind(GetKind()) ? rgSample_Angle(Keys(), time) : 0.0f;
}

// The first match wins, and rgChannelType_None accepts any kind. The pointer is borrowed from the
// table and dies with the channel.
rgEditChannel* rgEditAnimation::FindChannel(uint32_t table, int32_t joint, uint32_t kind) const
{
    for (const rgEditChannelPtr& c : m_tables[table])
    {
        if (c->GetJoint() == joint && (kind == rgChannelType_None || c->GetKind() == kind))
            return c.get();
    }
    return nullptr;
}

maQuaternion rgEditAnimation::GetMotionRotation(float time) const
{
    const auto& extra = m_tables[rgTable_Extra];
    // The extra table can change during editing, so the index is checked on each call. A channel
    // of a kind without quaternions gives the identity through SampleQuaternion.
    if (m_motionRotation < 0 || size_t(m_motionRotation) >= extra.size())
        return maQuaternion_Identity;
    return extra[size_t(m_motionRotation)]->SampleQuaternion(time);
}

maVector3D rgEditAnimation::GetMotionTranslation(float time) const
{
    const auto& extra = m_tables[rgTable_Extra];
    if (m_motionTranslation < 0 || size_t(m_motionTranslation) >= extra.size())
        return maVector3D(0, 0, 0);
    return extra[size_t(m_motionTranslation)]->SampleVector(time);
}

// Copies names and keys out, so the result does not depend on the image afterwards. The use count
// is not taken over.
rgEditAnimationPtr rgEditAnimation_FromImage(const rgAnimation& animation)
{
    rgEditAnimationPtr a = std::make_unique<rgEditAnimation>();
    a->m_name = animation.GetName();
    a->m_duration = animation.GetDuration();
    a->m_spare = animation.GetSpare();
    a->m_motionRotation = animation.GetMotionRotationIndex();
    a->m_motionTranslation = animation.GetMotionTranslationIndex();
    a->m_version = animation.GetVersion();
    for (uint32_t t = 0; t < rgTable_Count; ++t)
    {
        const rgChannelTable& table = animation.GetTable(t);
        for (uint32_t i = 0; i < table.m_count; ++i)
        {
            const rgChannel* from = table.Get(i);
            rgEditChannelPtr c = std::make_unique<rgEditChannel>();
            c->m_descriptor = from->m_descriptor;
            c->m_name = from->m_name.Text() != nullptr ? from->m_name.Text() : "";
            const int32_t n = from->m_keyCount;
            c->m_ticks.assign(from->m_times.Get(), from->m_times.Get() + n);
            const uint8_t* values = from->m_values.Get();
            if (c->GetKind() == rgChannelType_PackedQuaternion)
            {
                c->m_packed.resize(size_t(n));
                // A channel without keys has no table, and memcpy must not be given a null pointer
                // even for zero bytes.
                if (n != 0)
                    std::memcpy(c->m_packed.data(), values, size_t(n) * 8);
            }
            else
            {
                c->m_values.resize(size_t(n) * c->GetComponents());
                if (n != 0)
                    std::memcpy(c->m_values.data(), values, c->m_values.size() * 4);
            }
            a->m_tables[t].push_back(std::move(c));
        }
    }
    return a;
}

// Returns the image bytes, or an empty vector with the reason in error, which must not be null.
// Key order is not checked here; an image with falling key times is refused later, when FixUp runs
// CheckImage on it.
std::vector<uint8_t> rgEditAnimation_BuildImage(const rgEditAnimation& animation, std::string* error)
{
    for (const auto& table : animation.m_tables)
    {
        for (const rgEditChannelPtr& c : table)
        {
            const uint32_t kind = c->GetKind();
            if (rgChannel_GetOperations(kind).m_valueBytes == 0)
            {
                *error = "channel '" + c->m_name + "' is of kind " + std::to_string(kind) + ", which images cannot hold";
                return {};
            }
            // The record stores the count as a signed 16-bit number, so 32767 is the largest that
            // fits.
            if (c->GetKeyCount() > 32767)
            {
                *error = "channel '" + c->m_name + "' has more than 32767 keys";
                return {};
            }
            const size_t expected = kind == rgChannelType_PackedQuaternion ? c->m_packed.size()
                                                                            : c->m_values.size() / c->GetComponents();
            // CheckImage refuses values that are not finite, so they are caught here, where the
            // channel can still be named in the message.
            if (expected != size_t(c->GetKeyCount()) ||
                std::any_of(c->m_values.begin(), c->m_values.end(), [](float v) { return !std::isfinite(v); }))
            {
                *error = "channel '" + c->m_name + "' has values that do not match its keys";
                return {};
            }
            if (c->m_name.size() > rgStoredString_MaxLength)
            {
                *error = "channel name too long";
                return {};
            }
        }
    }
    if (!std::isfinite(animation.m_duration) || animation.m_duration < 0.0f)
    {
        *error = "bad duration";
        return {};
    }
    rgImageWriter out;
    // The header is reserved first so that it lies at offset 0. From here on records are addressed
    // by offset, since later appends may move the writer's bytes.
    out.Reserve(rgAnimation_HeaderSize, 16);
    const uint32_t name = animation.m_name.empty() ? rgImage_None : out.AppendText(animation.m_name);
    out.PutString(52, name, uint32_t(animation.m_name.size()));
    for (uint32_t t = 0; t < rgTable_Count; ++t)
    {
        const auto& channels = animation.m_tables[t];
        const uint32_t count = uint32_t(channels.size());
        // The table gets its place ahead of the channels it lists; each entry is filled in once
        // its record's offset is known. An empty table is stored as absent with count 0, as
        // CheckImage expects.
        const uint32_t table = count != 0 ? out.Reserve(count * 4, 4) : rgImage_None;
        for (uint32_t i = 0; i < count; ++i)
        {
            const rgEditChannel& c = *channels[i];
            const uint32_t at = out.Reserve(32, 4);
            const int32_t keys = c.GetKeyCount();
            const uint32_t text = c.m_name.empty() ? rgImage_None : out.AppendText(c.m_name);
            const uint32_t times = keys != 0 ? out.Append(c.m_ticks.data(), size_t(keys) * 2, 2) : rgImage_None;
            uint32_t values = rgImage_None;
            if (keys != 0)
            {
                values = c.GetKind() == rgChannelType_PackedQuaternion
                             ? out.Append(c.m_packed.data(), c.m_packed.size() * 8, 8)
                             : out.Append(c.m_values.data(), c.m_values.size() * 4, 4);
            }
            out.PutWord(at, c.GetKind());
            out.PutString(at + 4, text, uint32_t(c.m_name.size()));
            out.PutWord(at + 16, c.m_descriptor);
            // Packs two 16-bit fields into one word, the key count in the low half and the search
            // start in the high half. On a little-endian machine they land at record offsets 20
            // and 22, where CheckChannel reads them.
            const uint32_t countWord = uint32_t(uint16_t(int16_t(keys))) | uint32_t(rgChannel_SearchStart(keys)) << 16;
            out.PutWord(at + 20, countWord);
            out.PutWord(at + 24, times);
            out.PutWord(at + 28, values);
            out.PutWord(table + 4 * i, at);
        }
        out.PutWord(12 * t, table);
        out.PutWord(12 * t + 4, count);
        out.PutWord(12 * t + 8, count);
    }
    out.PutWord(48, animation.m_spare);
    uint32_t duration;
    std::memcpy(&duration, &animation.m_duration, 4);
    out.PutWord(64, duration);
    out.PutWord(68, uint32_t(animation.m_motionRotation));
    out.PutWord(72, uint32_t(animation.m_motionTranslation));
    out.PutWord(76, animation.m_version);
    out.PutWord(80, uint32_t(animation.m_refCount));
    return std::move(out.Bytes());
}

rgAnimation* rgEditAnimation_CreateImage(const rgEditAnimation& animation)
{
    std::string error;
    // The reason for a failed build is dropped here. Callers have the returned pointer to go by,
    // as rgAnimation_ExtractRootMotion does.
    return rgImage_FixUpCopy(rgEditAnimation_BuildImage(animation, &error), &rgAnimation::FixUp);
}

// Goes through the editable form and lays the image out afresh, so offsets are rebuilt for the new
// block. The copy is outside the cache and its count is 0. FixUp also looks for the motion
// channels by name again.
rgAnimation* rgAnimation::Clone() const
{
    rgEditAnimationPtr copy = rgEditAnimation_FromImage(*this);
    copy->m_refCount = 0;
    return rgEditAnimation_CreateImage(*copy);
}

rgEditChannelPtr rgChannel_CreateQuaternion(int32_t joint, const std::string& name, const std::vector<float>& times,
                                            const std::vector<maQuaternion>& values)
{
    // Times and values should be of equal length. A mismatch is not noticed here but makes
    // rgEditAnimation_BuildImage refuse the animation.
    rgEditChannelPtr c = NewChannel(rgChannelType_Quaternion, joint, name, times);
    for (const maQuaternion& q : values)
        PutQuaternion(&c->m_values, q);
    return c;
}

rgEditChannelPtr rgChannel_CreateVector(int32_t joint, const std::string& name, const std::vector<float>& times,
                                        const std::vector<maVector3D>& values)
{
    rgEditChannelPtr c = NewChannel(rgChannelType_Vector, joint, name, times);
    for (const maVector3D& v : values)
        c->m_values.insert(c->m_values.end(), {v.x, v.y, v.z});
    return c;
}

rgEditChannelPtr rgChannel_CreateScalar(uint32_t kind, int32_t joint, const std::string& name,
                                        const std::vector<float>& times, const std::vector<float>& values)
{
    rgEditChannelPtr c = NewChannel(kind, joint, name, times);
    c->m_values = values;
    return c;
}

rgEditChannelPtr rgChannel_CreateAngle(uint32_t kind, int32_t joint, const std::string& name,
                                       const std::vector<float>& times, const std::vector<float>& angles, int32_t mode)
{
    rgEditChannelPtr c = NewChannel(kind, joint, name, times);
    c->m_values = angles;
    // Both angle tables get one zero entry per key.
    c->m_angleTables[0].assign(angles.size(), 0);
    c->m_angleTables[1].assign(angles.size(), 0);
    c->m_angleMode = mode;
    return c;
}

rgEditChannelPtr rgChannel_PackQuaternions(const rgEditChannel& channel)
{
    rgEditChannelPtr c = CopyHead(channel, rgChannelType_PackedQuaternion);
    // The source must be an unpacked quaternion channel, because GetQuaternion reads four floats
    // per key from m_values.
    for (int32_t k = 0; k < channel.GetKeyCount(); ++k)
        c->m_packed.push_back(rgPacked_Pack(GetQuaternion(channel, k)));
    return c;
}

// Splits the keys into blocks of 16 by 4 floats, transforms each block, divides by the step table,
// truncates to integers and Huffman-codes the lot as one stream. Null when the coder fails. The
// input must be an unpacked quaternion channel.
rgEditChannelPtr rgChannel_CompressQuaternions(const rgEditChannel& channel)
{
    rgEditChannelPtr c = CopyHead(channel, rgChannelType_CompressedQuaternion);
    c->m_work = std::make_unique<rgBlockTransform>();
    rgBlockTransform_Init(c->m_work.get());
    const int32_t n = channel.GetKeyCount();
    // A block of 64 integers takes 256 bytes, or 16 bytes a key; the extra 256 leave room for a
    // last block that is partly filled. With 20 keys the length is 576, and the two blocks fill
    // bytes 0 to 511.
    const size_t length = 16 * size_t(n) + 256;
    std::vector<uint8_t> buffer(length, 0);
    for (int32_t first = 0; first < n; first += 16)
    {
        // Starts at zero, so a short last block is padded: with 20 keys the second block holds 4
        // keys and 12 rows of zeros.
        float block[64] = {}, product[64], coefficients[64];
        for (int32_t k = first; k < std::min(first + 16, n); ++k)
            std::memcpy(&block[4 * (k - first)], &channel.m_values[4 * size_t(k)], 16);
        rgBlock_Multiply(product, c->m_work->m_transform, block);
        rgBlock_Multiply(coefficients, product, c->m_work->m_transpose);
        int32_t quantised[64];
        for (int i = 0; i < 64; ++i)
        {
            const double q = std::trunc(double(coefficients[i]) / double(c->m_work->m_steps[i]));
            // Clamped before the cast, since converting a double outside the int32 range is
            // undefined. A NaN ends up as 2147483647, because fmin returns its other operand.
            quantised[i] = int32_t(std::fmax(-2147483647.0, std::fmin(2147483647.0, q)));
        }
        std::memcpy(&buffer[size_t(first) * 16], quantised, 256);
    }
    // Room for the coder's worst case: its tree and codes of up to 32 bits a byte.
    std::vector<uint8_t> coded(4 * length + 1024);
    const uint32_t size = sfHuffman_Encode(buffer.data(), uint32_t(length), coded.data(), uint32_t(coded.size()));
    if (size == 0)
        return nullptr;
    c->m_stream.assign(coded.begin(), coded.begin() + size);
    return c;
}

// Copies a decoded block back into the key values and leaves its padding out: with 20 keys and
// first = 16, four keys are written. The channel's m_values must already have their full size.
void rgChannel_ScatterBlock(rgEditChannel* channel, int32_t first, const float block[64])
{
    for (int32_t k = first; k < std::min(first + 16, channel->GetKeyCount()); ++k)
        std::memcpy(&channel->m_values[4 * size_t(k)], &block[4 * (k - first)], 16);
}

// Makes one quaternion key at each time where any of the three channels has a key. The argument
// order is the multiplication order, so swapping channels changes the result. Joint and name come
// from c0.
rgEditChannelPtr rgChannel_MergeEulerAngles(const rgEditChannel& c0, const rgEditChannel& c1, const rgEditChannel& c2)
{
    const rgEditChannel* channels[3] = {&c0, &c1, &c2};
    std::vector<float> times;
    std::vector<maQuaternion> keys;
    WalkKeyUnion(
        channels,
        [&](float t, const float angles[3]) {
            maQuaternion q, r;
            maQuaternion_Multiply(&q, AxisRotation(c0.GetKind(), angles[0]), AxisRotation(c1.GetKind(), angles[1]));
            maQuaternion_Multiply(&r, q, AxisRotation(c2.GetKind(), angles[2]));
            times.push_back(t);
            keys.push_back(r);
        },
        [](const rgEditChannel& c, float t) { return c.SampleAngle(t); });
    return rgChannel_CreateQuaternion(c0.GetJoint(), c0.m_name, times, keys);
}

// Samples at start, start + step and so on below end, then adds a key at end itself. From 0 to 1
// with step 0.4 the keys lie at 0, 0.4, 0.8 and 1. A step that is zero, negative or not finite
// leaves just the key at end.
rgEditChannelPtr rgChannel_ResampleEulerAngles(const rgEditChannel& c0, const rgEditChannel& c1,
                                               const rgEditChannel& c2, float step, float start, float end)
{
    std::vector<float> times;
    std::vector<maQuaternion> keys;
    auto add = [&](float t) {
        maQuaternion q, r;
        maQuaternion_Multiply(&q, AxisRotation(c0.GetKind(), c0.SampleAngle(t)), AxisRotation(c1.GetKind(), c1.SampleAngle(t)));
        maQuaternion_Multiply(&r, q, AxisRotation(c2.GetKind(), c2.SampleAngle(t)));
        times.push_back(t);
        keys.push_back(r);
    };
    if (step > 0.0f && std::isfinite(step) && std::isfinite(start))
    {
        // Together with the key at end this makes at most 32767 keys, the most an image can hold.
        // Each time is computed from the index, so rounding errors do not add up.
        for (int32_t i = 0; i < 32766; ++i)
        {
            const float t = start + step * float(i);
            if (!(t < end))
                break;
            add(t);
        }
    }
    add(end);
    return rgChannel_CreateQuaternion(c0.GetJoint(), c0.m_name, times, keys);
}

// Any argument may be null; its component is then 0 in each key. Joint and name come from the last
// channel present. With all three null the result has joint -1, no name and no keys.
rgEditChannelPtr rgChannel_MergeVectorComponents(const rgEditChannel* x, const rgEditChannel* y, const rgEditChannel* z)
{
    const rgEditChannel* channels[3] = {x, y, z};
    int32_t joint = -1;
    std::string name;
    for (const rgEditChannel* c : channels)
    {
        if (c != nullptr)
        {
            joint = c->GetJoint();
            name = c->m_name;
        }
    }
    std::vector<float> times;
    std::vector<maVector3D> keys;
    WalkKeyUnion(
        channels,
        [&](float t, const float v[3]) {
            times.push_back(t);
            keys.push_back(maVector3D(v[0], v[1], v[2]));
        },
        [](const rgEditChannel& c, float t) { return c.SampleScalar(t); });
    return rgChannel_CreateVector(joint, name, times, keys);
}

// Changes the keys in place so that the first becomes zero or the identity. Packed and compressed
// rotations and plain scalars are left as they are.
void rgChannel_MakeRelativeToFirstKey(rgEditChannel* c)
{
    const uint32_t kind = c->GetKind();
    const int32_t n = c->GetKeyCount();
    if (n == 0)
        return;
    if (kind <= rgChannelType_TranslationZ || kind == rgChannelType_Vector)
    {
        const uint32_t components = c->GetComponents();
        // Copied out first, because the loop overwrites the first key before it reaches the
        // others. Vector keys (1, 2, 3) and (4, 6, 8) become (0, 0, 0) and (3, 4, 5).
        const std::vector<float> first(c->m_values.begin(), c->m_values.begin() + components);
        for (size_t i = 0; i < c->m_values.size(); ++i)
            c->m_values[i] -= first[i % components];
    }
    else if (kind == rgChannelType_Quaternion)
    {
        const maQuaternion first = GetQuaternion(*c, 0);
        const maQuaternion conjugate(first.w, -first.x, -first.y, -first.z);
        for (int32_t k = 1; k < n; ++k)
        {
            maQuaternion q;
            maQuaternion_Multiply(&q, GetQuaternion(*c, k), conjugate);
            std::memcpy(&c->m_values[4 * size_t(k)], &q, 16);
        }
        // The first key is set to the exact identity instead of a product that could carry
        // rounding errors. It comes last here, though first was copied beforehand.
        std::memcpy(&c->m_values[0], &maQuaternion_Identity, 16);
    }
}

void rgAnimation_RemoveRepeatedKeys(rgEditAnimation* animation)
{
    // Stops short of the extra table, whose channels keep their repeated keys.
    for (uint32_t t = 0; t < rgTable_Extra; ++t)
        for (rgEditChannelPtr& c : animation->m_tables[t])
            c->RemoveRepeatedKeys();
}

void rgAnimation_RemoveRepeatedKeysExceptProps(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton)
{
    const int32_t props[2] = {skeleton.FindJoint("prop_01"), skeleton.FindJoint("prop_02")};
    for (uint32_t t = 0; t < rgTable_Extra; ++t)
    {
        for (rgEditChannelPtr& c : animation->m_tables[t])
        {
            const int32_t j = c->GetJoint();
            // FindJoint gives a negative result for a missing joint. Without the tests below 0, an
            // unbound channel with joint -1 would match a missing prop and be skipped.
            if ((props[0] < 0 || j != props[0]) && (props[1] < 0 || j != props[1]))
                c->RemoveRepeatedKeys();
        }
    }
}

void rgAnimation_ReduceKeys(rgEditAnimation* animation, const float* rotationTolerances,
                            const float* translationTolerances, const float* auxiliaryTolerances, int32_t jointCount)
{
    ReduceWith(animation->m_tables[rgTable_Rotation], rotationTolerances, jointCount);
    ReduceWith(animation->m_tables[rgTable_Translation], translationTolerances, jointCount);
    ReduceWith(animation->m_tables[rgTable_Auxiliary], auxiliaryTolerances, jointCount);
}

void rgAnimation_MakeRelativeToFirstKey(rgEditAnimation* animation)
{
    for (uint32_t t = 0; t < rgTable_Extra; ++t)
        for (rgEditChannelPtr& c : animation->m_tables[t])
            rgChannel_MakeRelativeToFirstKey(c.get());
}

// Subtracts each joint's rest offset from its translation keys: with a rest x of 2, a key of 5
// becomes 3. Nothing records that this was done, so a second run subtracts again. Channels without
// a joint in the skeleton are passed over.
void rgAnimation_MakeTranslationsBindRelative(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton,
                                              bool honourExclusion)
{
    for (rgEditChannelPtr& c : animation->m_tables[rgTable_Translation])
    {
        const int32_t j = c->GetJoint();
        if (!JointOf(skeleton, j))
            continue;
        const rgJoint* joint = skeleton.GetJoint(uint32_t(j));
        if (honourExclusion && joint->m_excluded != 0)
            continue;
        const float* b = joint->m_localBind.m[3];
        const uint32_t kind = c->GetKind();
        if (kind >= rgChannelType_TranslationX && kind <= rgChannelType_TranslationZ)
        {
            // Picks the axis by the distance from rgChannelType_TranslationX, which needs the X, Y
            // and Z kinds to be numbered in a row.
            for (float& v : c->m_values)
                v -= b[kind - rgChannelType_TranslationX];
        }
        else if (kind == rgChannelType_Vector)
        {
            for (size_t i = 0; i < c->m_values.size(); ++i)
                c->m_values[i] -= b[i % 3];
        }
    }
}

void rgAnimation_RemoveBindRotations(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton)
{
    for (rgEditChannelPtr& c : animation->m_tables[rgTable_Rotation])
    {
        const int32_t j = c->GetJoint();
        if (c->GetKind() != rgChannelType_Quaternion || !JointOf(skeleton, j))
            continue;
        maMatrix4x4 inverse;
        // The inverse rotation is the same for all keys of the channel, so it is worked out once
        // and multiplied in on the right of each key.
        maMatrix4x4_Invert(&inverse, skeleton.GetJoint(uint32_t(j))->m_animationBind);
        maQuaternion r;
        maQuaternion_FromMatrix(&r, inverse);
        for (int32_t k = 0; k < c->GetKeyCount(); ++k)
        {
            maQuaternion q;
            maQuaternion_Multiply(&q, GetQuaternion(*c, k), r);
            std::memcpy(&c->m_values[4 * size_t(k)], &q, 16);
        }
    }
}

// Replaces the single-axis translation channels that share a name with one vector channel. Each
// pass takes out at least one of them and appends a vector, so the loop ends. New channels go to
// the end, so the table order changes.
void rgAnimation_MergeTranslationComponents(rgEditAnimation* animation)
{
    auto& table = animation->m_tables[rgTable_Translation];
    for (;;)
    {
        auto found = std::find_if(table.begin(), table.end(), [](const rgEditChannelPtr& c) {
            return c->GetKind() >= rgChannelType_TranslationX && c->GetKind() <= rgChannelType_TranslationZ;
        });
        if (found == table.end())
            return;
        // Copied, because the channel it comes from is moved out and erased below.
        const std::string name = (*found)->m_name;
        rgEditChannelPtr parts[3];
        for (uint32_t axis = 0; axis < 3; ++axis)
        {
            auto i = std::find_if(table.begin(), table.end(), [&](const rgEditChannelPtr& c) {
                return c->GetKind() == rgChannelType_TranslationX + axis && c->m_name == name;
            });
            // A missing axis leaves its part null, which the merge turns into 0.
            if (i != table.end())
            {
                parts[axis] = std::move(*i);
                table.erase(i);
            }
        }
        table.push_back(rgChannel_MergeVectorComponents(parts[0].get(), parts[1].get(), parts[2].get()));
    }
}

rgEditAnimationPtr rgAnimation_CopyWithQuaternionRotations(const rgEditAnimation& animation)
{
    rgEditAnimationPtr a = CopyNamed(animation);
    CloneTable(animation.m_tables[rgTable_Translation], &a->m_tables[rgTable_Translation]);
    CloneTable(animation.m_tables[rgTable_Auxiliary], &a->m_tables[rgTable_Auxiliary]);
    for (uint32_t t : {uint32_t(rgTable_Rotation), uint32_t(rgTable_Extra)})
    {
        const auto& from = animation.m_tables[t];
        for (size_t i = 0; i < from.size(); ++i)
        {
            // Only the first of the three channels is tested: a joint's angle channels must stand
            // next to each other in multiplication order. An angle channel with fewer than two
            // channels after it is cloned as it is.
            if (IsAngleKind(from[i]->GetKind()) && i + 2 < from.size())
            {
                // Merged channels go to the rotation table even when the angles came from the
                // extra table; other channels keep their table.
                a->m_tables[rgTable_Rotation].push_back(rgChannel_MergeEulerAngles(*from[i], *from[i + 1], *from[i + 2]));
                i += 2;
            }
            else if (rgEditChannelPtr copy = from[i]->Clone())
                a->m_tables[t].push_back(std::move(copy));
        }
    }
    return a;
}

rgEditAnimationPtr rgAnimation_CopyWithoutConstantChannels(const rgEditAnimation& animation)
{
    rgEditAnimationPtr a = CopyNamed(animation);
    for (uint32_t t = 0; t < rgTable_Count; ++t)
    {
        for (const rgEditChannelPtr& c : animation.m_tables[t])
        {
            // Channels that hold one identity or zero key are left out, except in the extra table,
            // which is cloned whether constant or not.
            if (t != rgTable_Extra && c->IsConstantDefault())
                continue;
            if (rgEditChannelPtr copy = c->Clone())
                a->m_tables[t].push_back(std::move(copy));
        }
    }
    return a;
}

namespace
{
// Rotation channels that are not unpacked quaternions are missing from the copy, and so are those
// for which convert gives null. The other three tables are cloned.
rgEditAnimationPtr CopyConvertingRotations(const rgEditAnimation& animation,
                                           rgEditChannelPtr (*convert)(const rgEditChannel&))
{
    rgEditAnimationPtr a = CopyNamed(animation);
    for (const rgEditChannelPtr& c : animation.m_tables[rgTable_Rotation])
    {
        if (c->GetKind() != rgChannelType_Quaternion)
            continue;
        if (rgEditChannelPtr converted = convert(*c))
            a->m_tables[rgTable_Rotation].push_back(std::move(converted));
    }
    for (uint32_t t = rgTable_Translation; t < rgTable_Count; ++t)
        CloneTable(animation.m_tables[t], &a->m_tables[t]);
    return a;
}
}  // namespace

rgEditAnimationPtr rgAnimation_CopyWithPackedRotations(const rgEditAnimation& animation)
{
    return CopyConvertingRotations(animation, rgChannel_PackQuaternions);
}

rgEditAnimationPtr rgAnimation_CopyWithCompressedRotations(const rgEditAnimation& animation)
{
    return CopyConvertingRotations(animation, rgChannel_CompressQuaternions);
}

// Divides the conjugate by the squared length, so the input need not be of unit length: (2, 0, 0,
// 0) gives (0.5, 0, 0, 0). A zero quaternion gives zeros instead of a division by zero.
maQuaternion maQuaternion_Inverse(const maQuaternion& q)
{
    const float l = maQuaternion_Dot(q, q);
    const float s = l > 0.0f ? 1.0f / l : 0.0f;
    return maQuaternion(q.w * s, -q.x * s, -q.y * s, -q.z * s);
}

maQuaternion maQuaternion_FromArc(const maVector3D& u, const maVector3D& v)
{
    maVector3D a, b, axis;
    maVector3D::SafeNormalised(&a, u, maVector3D(0, 0, 0));
    maVector3D::SafeNormalised(&b, v, maVector3D(0, 0, 0));
    // This is the second direction crossed with the first, so the order of the arguments sets the
    // sense of the rotation. For parallel, opposite or zero vectors the product vanishes and the
    // zero fallback is asked for.
    const maVector3D cross(b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x);
    maVector3D::SafeNormalised(&axis, cross, maVector3D(0, 0, 0));
    // Rounding can push the dot product of two unit vectors slightly past 1, outside the domain of
    // the arc cosine.
    const float d = std::fmax(-1.0f, std::fmin(1.0f, a.x * b.x + a.y * b.y + a.z * b.z));
    maRotationAboutAxis r;
    r.angle = std::fabs(maFastArcCos(d));
    r.axis = axis;
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, r);
    return q;
}

// Rounds towards zero to a multiple of step: with step 5, 7 gives 5 and -7 gives -5. The step must
// not be 0.
float rgRoundDownToStep(float value, float step)
{
    return step * rgTruncate(value / step);
}

float rgTruncate(float value)
{
    return std::trunc(value);
}

// Plays the animation on a temporary skeleton instance, follows a direction blended from two
// joints, and appends its change since time 0 as an offset channel and a rotation channel. False,
// with the animation unchanged, when the duration is not positive, a joint is not in the skeleton,
// or no image can be built.
bool rgAnimation_ExtractRootMotion(rgEditAnimation* animation, rgSkeletonPrototype* skeleton, int32_t jointA,
                                   int32_t jointB)
{
    if (!(animation->m_duration > 0.0f) || !JointOf(*skeleton, jointA) || !JointOf(*skeleton, jointB))
        return false;
    // The player takes an rgAnimation, so the editable form has to be turned into an image first.
    // This function owns that block and frees it at the end.
    rgAnimation* image = rgEditAnimation_CreateImage(*animation);
    if (image == nullptr)
        return false;
    rgSkeletonInstance* instance = skeleton->CreateInstance();
    rgAnimationPlayer* player = new rgAnimationPlayer(instance, image);
    player->SetPlayMode(rgPlayMode_Clamp);
    auto reference = [&]() {
        player->Sample();
        maMatrix4x4 a, b;
        instance->ComputeJointModelMatrix(uint32_t(jointA), *player->GetPose(), &a);
        instance->ComputeJointModelMatrix(uint32_t(jointB), *player->GetPose(), &b);
        // Orders the joints by the third component of their translation at this moment, so they
        // may swap roles during the motion. The result lies 0.7 of the way from the lower joint's
        // third matrix row to the higher one's: (0, 0, 1) and (1, 0, 0) give (0.7, 0, 0.3).
        const bool aLower = a.m[3][2] <= b.m[3][2];
        const float* lower = aLower ? a.m[2] : b.m[2];
        const float* higher = aLower ? b.m[2] : a.m[2];
        return maVector3D(lower[0] + 0.7f * (higher[0] - lower[0]), lower[1] + 0.7f * (higher[1] - lower[1]),
                          lower[2] + 0.7f * (higher[2] - lower[2]));
    };
    const maVector3D r0 = reference();
    std::vector<float> times = {0.0f};
    std::vector<maVector3D> offsets = {maVector3D(0, 0, 0)};
    std::vector<maQuaternion> rotations = {maQuaternion_Identity};
    // Steps by a sixtieth of a second until the player reaches the duration. The limit on the keys
    // keeps both channels within what an image can hold and ends the loop in any case.
    while (player->GetTime() < animation->m_duration && times.size() < 32767)
    {
        player->Advance(0.016666668f);
        const maVector3D r = reference();
        times.push_back(player->GetTime());
        offsets.push_back(maVector3D(r.x - r0.x, r.y - r0.y, r.z - r0.z));
        rotations.push_back(maQuaternion_FromArc(r0, r));
    }
    // Appended at the end, so indices already held into the extra table stay valid. The
    // animation's own motion indices are not changed here.
    animation->m_tables[rgTable_Extra].push_back(rgChannel_CreateVector(-1, "motionOffset", times, offsets));
    animation->m_tables[rgTable_Extra].push_back(rgChannel_CreateQuaternion(-1, "motionRotation", times, rotations));
    // The player was given both the instance and the image, so it goes before either of them.
    delete player;
    skeleton->DestroyInstance(instance);
    mem_Free(image);
    return true;
}

// Takes the animation's motion out of one joint, key by key, at each key's own time. The rotation
// and the translation are handled independently, so a missing rotation channel does not stop the
// translation. Without motion channels the motion is the identity and zero.
void rgAnimation_RemoveRootMotion(const rgSkeletonPrototype& skeleton, rgEditAnimation* animation, int32_t joint)
{
    if (rgEditChannel* c = animation->FindChannel(rgTable_Rotation, joint, rgChannelType_Quaternion))
    {
        for (int32_t k = 0; k < c->GetKeyCount(); ++k)
        {
            maQuaternion q;
            maQuaternion_Multiply(&q, maQuaternion_Inverse(animation->GetMotionRotation(c->GetKeyTime(k))),
                                  GetQuaternion(*c, k));
            // Brings the product back to unit length; a zero quaternion is stored as it is, to
            // avoid dividing by zero.
            const float l = std::sqrt(maQuaternion_Dot(q, q));
            if (l > 0.0f)
                q = maQuaternion(q.w / l, q.x / l, q.y / l, q.z / l);
            std::memcpy(&c->m_values[4 * size_t(k)], &q, 16);
        }
    }
    rgEditChannel* c = animation->FindChannel(rgTable_Translation, joint, rgChannelType_Vector);
    if (c == nullptr || !JointOf(skeleton, joint))
        return;
    maMatrix4x4 m = skeleton.GetJoint(uint32_t(joint))->m_inverseModelBind;
    // The translation row is cleared because the motion is an offset, not a position: it should be
    // turned into the joint's frame without being shifted.
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    for (int32_t k = 0; k < c->GetKeyCount(); ++k)
    {
        maVector3D motion;
        maMatrix4x4_TransformPoint(&motion, m, animation->GetMotionTranslation(c->GetKeyTime(k)));
        for (int a = 0; a < 3; ++a)
            c->m_values[3 * size_t(k) + size_t(a)] -= (&motion.x)[a];
    }
}

void rgAnimation_RemoveRootMotionByName(const rgSkeletonPrototype& skeleton, rgEditAnimation* animation,
                                        const char* name)
{
    const int32_t joint = skeleton.FindJoint(name);
    // A name the skeleton does not know leaves the animation unchanged.
    if (joint >= 0)
        rgAnimation_RemoveRootMotion(skeleton, animation, joint);
}

// Moves at most one channel from the rotation table and one from the translation table per call;
// the auxiliary table is not searched.
void rgAnimation_MoveChannelsNamed(rgEditAnimation* animation, const char* name)
{
    auto named = [name](const rgEditChannel& c) { return c.m_name == name; };
    MoveFirst(animation, rgTable_Rotation, named);
    MoveFirst(animation, rgTable_Translation, named);
}

void rgAnimation_MoveNonJointChannels(rgEditAnimation* animation, const rgSkeletonPrototype& skeleton)
{
    // Decided by the channel's name, not by its stored joint index. Each call moves at most one
    // such channel per table, the first in table order.
    auto notJoint = [&skeleton](const rgEditChannel& c) { return skeleton.FindJoint(c.m_name.c_str()) < 0; };
    for (uint32_t t = 0; t < rgTable_Extra; ++t)
        MoveFirst(animation, t, notJoint);
}
