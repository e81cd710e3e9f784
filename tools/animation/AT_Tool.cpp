/*
 * Turns skeleton and animation texts into binary images, and prints such images as readable lines.
 * Both builders take their text through Lines and stop at the first bad line with a message that
 * carries its number. An animation build first makes the skeleton in memory, because its channels
 * are tied to joints by looking up their names there. atTool_Main picks the builder by the
 * source's suffix and writes the output only once the whole image is built, so a failed build
 * leaves an existing output alone.
 */
#include "AT_Tool.h"
#include "TL_OutputFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_AnimationEdit.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
constexpr float k_atDegrees = 3.14159265358979f / 180.0f;

// Also reads images for Dump, so it must not translate line ends. False means the file did not
// open, and *text is then unchanged; an empty file succeeds with an empty text.
bool ReadFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The lines of a text without comments, as word lists, with their line numbers.
std::vector<std::pair<int, std::vector<std::string>>> Lines(const std::string& text)
{
    std::vector<std::pair<int, std::vector<std::string>>> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        // Blank and comment lines count too, so the numbers match what an editor shows.
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line. "pack # small" becomes
        // the single word "pack".
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> list;
        for (std::string w; words >> w;)
            list.push_back(w);
        // Lists are never empty, which lets callers read w[0] without a test.
        if (!list.empty())
            out.push_back({number, list});
    }
    return out;
}

// The whole word must be a finite number: "1.5" passes, while "1.5x", "nan" and the overflowing
// "1e99" do not. *value is written even when the result is false.
bool Number(const std::string& word, float* value)
{
    char* end = nullptr;
    *value = std::strtof(word.c_str(), &end);
    return end != word.c_str() && *end == 0 && std::isfinite(*value);
}

bool Fail(std::string* error, int line, const std::string& what)
{
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// Multiplies the three turns as x, then y, then z. Quaternion products depend on their order, so
// changing it would change every joint bound with more than one angle.
maQuaternion EulerDegrees(float x, float y, float z)
{
    maRotationAboutAxis rx = {x * k_atDegrees, maVector3D(1, 0, 0)}, ry = {y * k_atDegrees, maVector3D(0, 1, 0)},
                        rz = {z * k_atDegrees, maVector3D(0, 0, 1)};
    maQuaternion qx, qy, qz, q;
    maQuaternion_FromAxisAngle(&qx, rx);
    maQuaternion_FromAxisAngle(&qy, ry);
    maQuaternion_FromAxisAngle(&qz, rz);
    maQuaternion_Multiply(&q, qx, qy);
    maQuaternion_Multiply(&q, q, qz);
    return q;
}

// The prototype of a skeleton text, in a block of the current pool (free with Destroy).
rgSkeletonPrototype* MakePrototype(const std::string& text, std::string* error)
{
    std::vector<uint8_t> image;
    if (!atTool_BuildSkeleton(text, &image, error))
        return nullptr;
    rgSkeletonPrototype* p = rgImage_FixUpCopy(image, &rgSkeletonPrototype::FixUp);
    if (p == nullptr)
        *error = "the skeleton image does not load";
    return p;
}

// Only the ".rgs.w32" suffix selects the skeleton reader; any other name is read as an animation.
// Returns 1 for a file that cannot be read or is not a valid image.
int Dump(const char* path)
{
    std::string text;
    if (!ReadFile(path, &text))
    {
        std::fprintf(stderr, "twanim: cannot read %s\n", path);
        return 1;
    }
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The added zero bytes also keep the block from being empty for an empty file. FixUp is still
    // given the real size, so they do not count as part of the image.
    bytes.resize(bytes.size() + 16);
    void* block = mem_AllocateAligned(bytes.size(), 16);
    std::memcpy(block, bytes.data(), bytes.size());
    int result = 0;
    if (EndsWith(path, ".rgs.w32"))
    {
        rgSkeletonPrototype* p = rgSkeletonPrototype::FixUp(block, text.size());
        if (p == nullptr)
            result = 1;
        for (uint32_t i = 0; p != nullptr && i < p->GetJointCount(); ++i)
        {
            const rgJoint* j = p->GetJoint(i);
            std::printf("joint %u %s parent %d mirror %d\n", i, j->GetName(), p->FindJointPosition(j->m_parent.Get()),
                        j->m_mirror);
        }
    }
    else
    {
        rgAnimation* a = rgAnimation::FixUp(block, text.size());
        if (a == nullptr)
            result = 1;
        else
        {
            std::printf("animation %s duration %g\n", a->GetName(), double(a->GetDuration()));
            for (uint32_t t = 0; t < rgTable_Count; ++t)
            {
                for (uint32_t i = 0; i < a->GetTable(t).m_count; ++i)
                {
                    const rgChannel* c = a->GetTable(t).Get(i);
                    // A channel may have no name text, and printf must not be given a null pointer
                    // for %s.
                    std::printf("table %u channel %s joint %d kind %u keys %d\n", t, c->m_name.Text() ? c->m_name.Text() : "",
                                c->GetJoint(), c->GetKind(), c->m_keyCount);
                }
            }
        }
    }
    // The names printed above come from the loaded image, so the block is released only after the
    // last of them.
    mem_Free(block);
    if (result != 0)
        std::fprintf(stderr, "twanim: %s is not a valid image\n", path);
    return result;
}
}  // namespace

// *joints must be empty on entry: parent positions are taken from its size, and the root test asks
// whether it is empty. After a failure it still holds the joints read before the bad line.
bool atTool_ParseSkeleton(const std::string& text, std::vector<rgJointDesc>* joints, std::string* error)
{
    std::map<std::string, int32_t> positions;
    for (const auto& [line, w] : Lines(text))
    {
        // Six words are the plain form; "excluded" adds one and the angles add three, which gives
        // 7, 9 or 10. Eight words fit no form.
        if (w[0] != "joint" || (w.size() != 6 && w.size() != 7 && w.size() != 9 && w.size() != 10))
            return Fail(error, line, "expected: joint <name> <parent> <x> <y> <z> [<rx> <ry> <rz>] [excluded]");
        if (positions.count(w[1]))
            return Fail(error, line, "joint '" + w[1] + "' given twice");
        rgJointDesc d;
        d.m_name = w[1];
        if (w[2] != "-")
        {
            // Only earlier joints are in the map, so a parent always has a lower position than its
            // children. The first joint finds the map empty and can therefore only be given as
            // "-", which leaves exactly one root, at position 0.
            auto parent = positions.find(w[2]);
            if (parent == positions.end())
                return Fail(error, line, "parent '" + w[2] + "' is not an earlier joint");
            d.m_parent = parent->second;
        }
        else if (!joints->empty())
            return Fail(error, line, "only the first joint is a root");
        float v[6] = {0, 0, 0, 0, 0, 0};
        // With 6 or 7 words only the offset is read and the angles stay 0, so the joint has no
        // turn of its own. With 9 or 10 all six numbers are read.
        const size_t numbers = w.size() >= 9 ? 6 : 3;
        for (size_t i = 0; i < numbers; ++i)
        {
            if (!Number(w[3 + i], &v[i]))
                return Fail(error, line, "'" + w[3 + i] + "' is not a number");
        }
        const std::string& last = w.back();
        if ((w.size() == 7 || w.size() == 10) && last != "excluded")
            return Fail(error, line, "unexpected '" + last + "'");
        d.m_excluded = (w.size() == 7 || w.size() == 10) ? 1 : 0;
        maMatrix4x4_FromQuaternion(&d.m_localBind, EulerDegrees(v[3], v[4], v[5]));
        // The offset goes in the fourth row, where these matrices keep their translation.
        d.m_localBind.m[3][0] = v[0];
        d.m_localBind.m[3][1] = v[1];
        d.m_localBind.m[3][2] = v[2];
        d.m_animationBind = d.m_localBind;
        // The size before push_back is the position this joint is about to take, so the two lines
        // must stay in this order.
        positions[d.m_name] = int32_t(joints->size());
        joints->push_back(d);
    }
    if (joints->empty())
        return Fail(error, 0, "no joints");
    return true;
}

bool atTool_BuildSkeleton(const std::string& text, std::vector<uint8_t>* image, std::string* error)
{
    std::vector<rgJointDesc> joints;
    if (!atTool_ParseSkeleton(text, &joints, error))
        return false;
    // Joints are numbered in text order, the same positions the parents refer to.
    for (size_t i = 0; i < joints.size(); ++i)
        joints[i].m_index = int32_t(i);
    const std::vector<uint8_t> bytes = rgSkeletonPrototype::BuildImage(joints);
    // The remaining values are computed in place, so the image is loaded into an aligned block of
    // its own that can be changed.
    void* block = mem_AllocateAligned(bytes.size(), 16);
    std::memcpy(block, bytes.data(), bytes.size());
    rgSkeletonPrototype* p = rgSkeletonPrototype::FixUp(block, bytes.size());
    if (p == nullptr)
    {
        mem_Free(block);
        *error = "the joints do not make a valid skeleton";
        return false;
    }
    p->AssignJointIndices();
    p->ComputeModelBindMatrices();
    p->PairMirrorJoints();
    // Comes after the computing steps and just before the copy. The result is taken from the
    // block, not from bytes, which lacks the values computed since.
    p->PrepareForWrite(bytes.size(), false);
    image->assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + bytes.size());
    mem_Free(block);
    return true;
}

// A "euler" or "position" line opens a joint, "key" lines collect under it, and any other line
// closes it through finish(). Once the skeleton exists, errors leave the loop by break instead of
// returning, so that it is destroyed at the single exit.
bool atTool_BuildAnimation(const std::string& text, const std::string& skeletonText, std::vector<uint8_t>* image,
                           std::string* error)
{
    rgSkeletonPrototype* skeleton = MakePrototype(skeletonText, error);
    if (skeleton == nullptr)
        return false;
    rgEditAnimation source;
    bool pack = false, named = false;
    // Below zero means no tolerance line was given. Zero is a valid tolerance and still runs the
    // key reduction.
    float tolerance = -1.0f;
    // The channels being keyed: three angle channels or one vector channel.
    std::vector<float> times;
    // Indexed by axis, then by key; each list grows in step with times.
    std::vector<float> values[3];
    std::string joint;
    // 0 when no joint is open, otherwise the first letter of the opening word: 'e' or 'p'.
    char keying = 0;
    auto finish = [&]() {
        if (keying == 'e')
        {
            const int32_t j = skeleton->FindJoint(joint.c_str());
            // The three angle types are consecutive, so adding the axis to the X type selects X, Y
            // or Z.
            for (uint32_t axis = 0; axis < 3; ++axis)
                source.m_tables[rgTable_Rotation].push_back(
                    rgChannel_CreateAngle(rgChannelType_AngleX + axis, j, joint, times, values[axis]));
        }
        else if (keying == 'p')
        {
            const int32_t j = skeleton->FindJoint(joint.c_str());
            std::vector<maVector3D> v;
            for (size_t k = 0; k < times.size(); ++k)
                v.push_back(maVector3D(values[0][k], values[1][k], values[2][k]));
            rgEditChannelPtr c = rgChannel_CreateVector(j, joint, times, v);
            source.m_tables[rgTable_Translation].push_back(std::move(c));
        }
        // Back to the closed state, so calling finish() again before another joint opens adds no
        // channel.
        keying = 0;
        times.clear();
        for (auto& v : values)
            v.clear();
    };
    bool ok = true;
    for (const auto& [line, w] : Lines(text))
    {
        if (w[0] == "key")
        {
            float v[4];
            if (keying == 0 || w.size() != 5)
                ok = Fail(error, line, "expected: key <time> <a> <b> <c> after euler or position");
            // Testing ok before each word also keeps a line with too few words from being read
            // past its end.
            for (size_t i = 0; ok && i < 4; ++i)
                ok = Number(w[1 + i], &v[i]) || Fail(error, line, "'" + w[1 + i] + "' is not a number");
            // Equal times are allowed. With a duration of 2, keys at 0, 1, 1 and 2 pass, but 1
            // after 1.5 is refused. The limit is the duration read so far, so the animation line
            // belongs before the keys.
            if (ok && (v[0] < 0.0f || v[0] > source.m_duration || (!times.empty() && v[0] < times.back())))
                ok = Fail(error, line, "key times run from 0 to the duration in order");
            if (!ok)
                break;
            times.push_back(v[0]);
            for (int a = 0; a < 3; ++a)
                values[a].push_back(keying == 'e' ? v[1 + a] * k_atDegrees : v[1 + a]);
            continue;
        }
        // Must run before the line is handled, since a new "euler" or "position" line overwrites
        // joint and keying. A "skeleton" line is accepted below without effect, as the caller
        // supplies that text.
        finish();
        if (w[0] == "animation" && w.size() == 3)
        {
            source.m_name = w[1];
            named = Number(w[2], &source.m_duration) && source.m_duration > 0.0f && source.m_duration <= 546.0f;
            if (!named)
                ok = Fail(error, line, "the duration is a number of seconds above 0 and up to 546");
        }
        else if (w[0] == "skeleton" && w.size() == 2)
            continue;
        else if ((w[0] == "euler" || w[0] == "position") && w.size() == 2)
        {
            // Checked while the line number is known; finish() relies on it and uses the joint's
            // position untested.
            if (skeleton->FindJoint(w[1].c_str()) < 0)
                ok = Fail(error, line, "'" + w[1] + "' is not a joint of the skeleton");
            joint = w[1];
            keying = w[0][0];
        }
        else if (w[0] == "tolerance" && w.size() == 2)
            ok = (Number(w[1], &tolerance) && tolerance >= 0.0f) || Fail(error, line, "bad tolerance");
        else if (w[0] == "pack" && w.size() == 1)
            pack = true;
        else
            ok = Fail(error, line, "unknown line '" + w[0] + "'");
        if (!ok)
            break;
    }
    // The last joint has no line after it to close it.
    if (ok)
        finish();
    if (ok && !named)
        ok = Fail(error, 0, "no animation line");
    if (ok)
    {
        // Key removal and reduction work on the quaternion copy, and packing follows them so that
        // they compare unpacked values.
        rgEditAnimationPtr a = rgAnimation_CopyWithQuaternionRotations(source);
        rgAnimation_RemoveRepeatedKeys(a.get());
        if (tolerance >= 0.0f)
        {
            // One entry for each joint, all equal; the same list serves as all three tolerance
            // arguments.
            const std::vector<float> tolerances(skeleton->GetJointCount(), tolerance);
            rgAnimation_ReduceKeys(a.get(), tolerances.data(), tolerances.data(), tolerances.data(),
                                   int32_t(skeleton->GetJointCount()));
        }
        if (pack)
            a = rgAnimation_CopyWithPackedRotations(*a);
        *image = rgEditAnimation_BuildImage(*a, error);
        // An empty image is how the builder reports failure, with its message already in *error.
        ok = !image->empty();
    }
    skeleton->Destroy();
    return ok;
}

// Returns 0 on success, 1 when reading, building or writing fails, and 2 for a wrong command line
// or an output that is also an input.
int atTool_Main(int argc, char** argv)
{
    maFastArcCos_Initialise();
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return Dump(argv[2]);
    if (argc != 4 || std::strcmp(argv[1], "build") != 0)
    {
        std::fprintf(stderr, "usage: twanim build <name>.rgs.txt|<name>.rga.txt <output>\n       twanim dump <image>\n");
        return 2;
    }
    const std::string source = argv[2];
    std::string text, error;
    if (!ReadFile(source, &text))
    {
        std::fprintf(stderr, "twanim: cannot read %s\n", source.c_str());
        return 1;
    }
    std::vector<uint8_t> image;
    std::vector<std::string> inputs = {source};
    bool ok;
    if (EndsWith(source, ".rgs.txt"))
        ok = atTool_BuildSkeleton(text, &image, &error);
    else
    {
        // The skeleton line names the skeleton text beside this file.
        std::string skeletonPath, skeletonText;
        // If there are several skeleton lines, the last one wins.
        for (const auto& [line, w] : Lines(text))
        {
            if (w[0] == "skeleton" && w.size() == 2)
                skeletonPath = w[1];
        }
        const size_t slash = source.find_last_of('/');
        // The slash is kept, so "a/walk.rga.txt" naming "man.rgs.txt" reads "a/man.rgs.txt".
        // Without a slash the folder is empty and the name is used as it stands.
        const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
        if (skeletonPath.empty() || !ReadFile(folder + skeletonPath, &skeletonText))
        {
            std::fprintf(stderr, "twanim: %s: no readable skeleton line\n", source.c_str());
            return 1;
        }
        inputs.push_back(folder + skeletonPath);
        ok = atTool_BuildAnimation(text, skeletonText, &image, &error);
    }
    if (!ok)
    {
        std::fprintf(stderr, "twanim: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    // Covers the skeleton text as well as the source, and has to come before the write that would
    // overwrite them.
    if (tlRefuseOutputsThatAreInputs("twanim", {argv[3]}, inputs))
        return 2;
    if (!tlWriteFile(argv[3], image, error))
    {
        std::fprintf(stderr, "twanim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
