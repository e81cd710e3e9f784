// Vectors of two, three and four components. Plain values: trivially copyable, no
// constructor work by default, so they can live in job buffers and data images.
// Operations write to a caller-supplied destination (a pointer) and return it.
#pragma once

#include "Maths/MA_Scalar.h"

#include <type_traits>

// Only declared, so a size other than the 2, 3 and 4 specialised below fails to compile when used.
template <int N, typename T>
struct maVector;

template <typename T>
struct maVector<2, T>
{
    T x, y;

    // Leaves the components uninitialised; write maVector{} where zeros are needed.
    maVector() = default;
    constexpr maVector(T x_, T y_) : x(x_), y(y_) {}

    // Each result component depends only on the same component of the inputs, so r may be a or b.
    // The same holds for Subtract, Scale and Lerp in all three sizes.
    static maVector* Add(maVector* r, const maVector& a, const maVector& b)
    {
        r->x = a.x + b.x;
        r->y = a.y + b.y;
        return r;
    }
    static maVector* Subtract(maVector* r, const maVector& a, const maVector& b)
    {
        r->x = a.x - b.x;
        r->y = a.y - b.y;
        return r;
    }
    static maVector* Scale(maVector* r, T s, const maVector& v)
    {
        r->x = v.x * s;
        r->y = v.y * s;
        return r;
    }
    // t is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 8. t = 0 returns a exactly
    // for finite input, while t = 1 may miss b by a rounding error.
    static maVector* Lerp(maVector* r, T t, const maVector& a, const maVector& b)
    {
        r->x = a.x + (b.x - a.x) * t;
        r->y = a.y + (b.y - a.y) * t;
        return r;
    }
    // The tolerance applies to each axis separately and is inclusive, so with tolerance 1 two
    // points (1, 1) apart still match although their distance is about 1.41. A NaN component never
    // matches.
    static bool IsEqual(const maVector& a, const maVector& b, T tolerance)
    {
        return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
    }
};

template <typename T>
struct maVector<3, T>
{
    T x, y, z;

    maVector() = default;
    constexpr maVector(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    static maVector* Add(maVector* r, const maVector& a, const maVector& b)
    {
        r->x = a.x + b.x;
        r->y = a.y + b.y;
        r->z = a.z + b.z;
        return r;
    }
    // Component-wise sum of two component triples.
    static maVector* Add(maVector* r, T ax, T ay, T az, T bx, T by, T bz)
    {
        r->x = ax + bx;
        r->y = ay + by;
        r->z = az + bz;
        return r;
    }
    static maVector* Subtract(maVector* r, const maVector& a, const maVector& b)
    {
        r->x = a.x - b.x;
        r->y = a.y - b.y;
        r->z = a.z - b.z;
        return r;
    }
    // The scalar comes before the vector here; maVector3D_Scale takes them the other way round.
    static maVector* Scale(maVector* r, T s, const maVector& v)
    {
        r->x = v.x * s;
        r->y = v.y * s;
        r->z = v.z * s;
        return r;
    }
    static maVector* Lerp(maVector* r, T t, const maVector& a, const maVector& b)
    {
        r->x = a.x + (b.x - a.x) * t;
        r->y = a.y + (b.y - a.y) * t;
        r->z = a.z + (b.z - a.z) * t;
        return r;
    }
    static T Dot(const maVector& a, const maVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static maVector* Cross(maVector* r, const maVector& a, const maVector& b)
    {
        // Every component needs the other two of both inputs, so the results wait in locals until
        // all are computed; this lets r be a or b. X cross Y gives Z, and swapping the inputs
        // flips the sign.
        const T x = a.y * b.z - a.z * b.y;
        const T y = a.z * b.x - a.x * b.z;
        const T z = a.x * b.y - a.y * b.x;
        r->x = x;
        r->y = y;
        r->z = z;
        return r;
    }
    // Skips the square root; thresholds compared with it must be squared lengths as well.
    static T LengthSquared(const maVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    static T Length(const maVector& v) { return std::sqrt(LengthSquared(v)); }
    // Takes loose components so that Distance can pass differences without building a vector.
    static T Length(T x, T y, T z) { return std::sqrt(x * x + y * y + z * z); }
    static T Distance(const maVector& a, const maVector& b)
    {
        return Length(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    // 1 / |v| without a zero check.
    static T ReciprocalLength(const maVector& v) { return T(1) / Length(v); }
    // 1 / |v|, or 0 for a vector shorter than 2^-23 squared.
    static T InverseLength(const maVector& v)
    {
        const T lengthSquared = LengthSquared(v);
        // The limit applies to the squared length, so the cut-off length is its root, about
        // 0.000345: (0.0003, 0, 0) gives 0, while (0.001, 0, 0) gives 1000.
        if (lengthSquared < T(maEpsilon23))
            return T(0);
        return T(1) / std::sqrt(lengthSquared);
    }
    // v / |v| with no zero check (a zero vector gives non-finite components).
    static maVector* Normalised(maVector* r, const maVector& v) { return Scale(r, T(1) / Length(v), v); }
    // Unlike InverseLength this has no small-length cut-off: a tiny vector is still scaled to unit
    // length as long as its square does not underflow to 0. The fallback is copied as it is, so it
    // must already be unit length if the caller needs that.
    static maVector* SafeNormalised(maVector* r, const maVector& v, const maVector& fallback)
    {
        const T lengthSquared = LengthSquared(v);
        // The comparison is false for NaN too, so a vector with a NaN component yields the
        // fallback.
        if (lengthSquared > T(0))
            return Scale(r, T(1) / std::sqrt(lengthSquared), v);
        *r = fallback;
        return r;
    }
    // The normalised horizontal part (x, 0, z) of v, or the fallback when that is zero.
    static maVector* HorizontalDirection(maVector* r, const maVector& v, const maVector& fallback)
    {
        // The flattened copy is a temporary that lives until the call returns, so r may be v
        // itself.
        return SafeNormalised(r, maVector(v.x, T(0), v.z), fallback);
    }
    // normalise(v.x, 0, v.z); the zero vector when v has no horizontal part.
    static maVector* HorizontalNormalised(maVector* r, const maVector& v)
    {
        // The zero vector as fallback means callers can get a result of length 0 and must not
        // assume a unit vector.
        return HorizontalDirection(r, v, maVector(T(0), T(0), T(0)));
    }
    static bool IsEqual(const maVector& a, const maVector& b, T tolerance)
    {
        return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
               std::abs(a.z - b.z) <= tolerance;
    }
};

// All operations treat w as an ordinary fourth component; nothing here divides by it or handles it
// as a homogeneous coordinate.
template <typename T>
struct maVector<4, T>
{
    T x, y, z, w;

    maVector() = default;
    constexpr maVector(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    static maVector* Add(maVector* r, const maVector& a, const maVector& b)
    {
        r->x = a.x + b.x;
        r->y = a.y + b.y;
        r->z = a.z + b.z;
        r->w = a.w + b.w;
        return r;
    }
    static maVector* Subtract(maVector* r, const maVector& a, const maVector& b)
    {
        r->x = a.x - b.x;
        r->y = a.y - b.y;
        r->z = a.z - b.z;
        r->w = a.w - b.w;
        return r;
    }
    static maVector* Scale(maVector* r, T s, const maVector& v)
    {
        r->x = v.x * s;
        r->y = v.y * s;
        r->z = v.z * s;
        r->w = v.w * s;
        return r;
    }
    static maVector* Lerp(maVector* r, T t, const maVector& a, const maVector& b)
    {
        r->x = a.x + (b.x - a.x) * t;
        r->y = a.y + (b.y - a.y) * t;
        r->z = a.z + (b.z - a.z) * t;
        r->w = a.w + (b.w - a.w) * t;
        return r;
    }
    // Includes w, so a plane stored as (normal, d) dotted with (x, y, z, 1) gives normal . point +
    // d.
    static T Dot(const maVector& a, const maVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static bool IsEqual(const maVector& a, const maVector& b, T tolerance)
    {
        return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
               std::abs(a.z - b.z) <= tolerance && std::abs(a.w - b.w) <= tolerance;
    }
};

using maVector2D = maVector<2, float>;
using maVector3D = maVector<3, float>;
using maVector4D = maVector<4, float>;
using maVector2DDouble = maVector<2, double>;
using maVector3DDouble = maVector<3, double>;
using maVector4DDouble = maVector<4, double>;

// Components are packed without padding, which code that copies these values as raw memory can
// rely on.
static_assert(sizeof(maVector2D) == 8 && sizeof(maVector3D) == 12 && sizeof(maVector4D) == 16);
// A member initialiser or a hand-written default constructor in the three-component type would
// break this check.
static_assert(std::is_trivially_copyable_v<maVector3D> && std::is_trivially_default_constructible_v<maVector3D>);
static_assert(std::is_standard_layout_v<maVector4D>);

inline maVector3D* maVector3D_Scale(maVector3D* r, const maVector3D& v, float s)
{
    return maVector3D::Scale(r, s, v);
}

// Forwards to the member Lerp, so t is unclamped here as well.
inline maVector3D* maVector3_Lerp(maVector3D* r, float t, const maVector3D& a, const maVector3D& b)
{
    return maVector3D::Lerp(r, t, a, b);
}

// a . (b x c): the determinant of the matrix with rows a, b, c.
inline float maVector3D_TripleProduct(const maVector3D& a, const maVector3D& b, const maVector3D& c)
{
    // The axes X, Y, Z in that order give 1. Swapping two arguments flips the sign, and vectors
    // lying in one plane give 0.
    return a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
}

// The z component of the 3D cross product of the two vectors laid in the xy plane: (1, 0) and (0,
// 1) give 1, the reverse order gives -1, and parallel vectors give 0. The sign tells on which side
// of a the vector b lies.
inline float maVector2D_Cross(const maVector2D& a, const maVector2D& b)
{
    return a.x * b.y - a.y * b.x;
}
