/*
 * Builds and tests oriented bounding boxes. A box comes from an axis-aligned box, from explicit
 * values, or from a point cloud. For a cloud, the covariance is diagonalised by Jacobi rotations
 * and the points are bounded in the eigenvector frame. getCorners turns centre, axes and extents
 * into eight points, and the overlap test projects those corners onto fifteen candidate axes:
 * three face normals per box and the nine cross products of their edges. transform moves the
 * centre as a point and the axes as renormalised vectors, and scales the extents by the matrix's
 * decomposed scale.
 */
#include "3d/OBB.h"

#include <cfloat>
#include <cmath>

#include "core/math/Quaternion.h"

namespace kiln {

namespace {

Vec3 normalizedCopy(Vec3 v) {
    v.normalize();
    return v;
}

Vec3 crossOf(const Vec3& a, const Vec3& b) {
    Vec3 r;
    Vec3::cross(a, b, &r);
    return r;
}

// Covariance of a point cloud, in double sums as the fit needs.
void covariance(const Vec3* points, int count, float k[3][3]) {
    // Each entry is the mean of p[a]*p[b] less the product of the means. For the points (0,0,0)
    // and (2,0,0), s[0] is 2 and ss[0][0] is 4, so k[0][0] becomes (4 - 2*2/2)/2 = 1 and every
    // other entry is 0.
    double s[3] = {0, 0, 0};
    double ss[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < count; ++i) {
        const double p[3] = {points[i].x, points[i].y, points[i].z};
        for (int a = 0; a < 3; ++a) {
            s[a] += p[a];
            for (int b = 0; b < 3; ++b) {
                ss[a][b] += p[a] * p[b];
            }
        }
    }
    const double n = static_cast<float>(count);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            k[a][b] = static_cast<float>((ss[a][b] - s[a] * s[b] / n) / n);
        }
    }
}

// The tau form g - s(h + g tau), h + s(g - h tau) with tau = s/(1+c) equals g c - h s and g s + h
// c, one plane rotation by the angle whose cosine is c.
void rotatePair(float& g, float& h, float s, float tau) {
    const float gg = g;
    const float hh = h;
    g = gg - s * (hh + gg * tau);
    h = hh + s * (gg - hh * tau);
}

// Cyclic Jacobi eigen-decomposition of a symmetric 3x3 matrix; the columns of
// v are the eigenvectors.
void jacobiEigenvectors(float a[3][3], float v[3][3]) {
    // v starts as the identity and collects every rotation, so its columns end as the
    // eigenvectors; a is overwritten, and only its entries a[0][1], a[0][2] and a[1][2] above the
    // diagonal are read.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            v[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
    float d[3] = {a[0][0], a[1][1], a[2][2]};
    float b[3] = {d[0], d[1], d[2]};
    float z[3] = {0, 0, 0};
    // At most 50 sweeps; the loop ends once the off-diagonal magnitudes sum below FLT_EPSILON, so
    // an already diagonal matrix gets no rotation.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const float sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sm < FLT_EPSILON) {
            break;
        }
        // For the first three sweeps, only entries above a fifth of the mean off-diagonal size are
        // rotated away; after three sweeps, entries too small to change either diagonal value in
        // float are zeroed without a rotation.
        const float threshold = sweep < 3 ? 0.2f * sm / 9.0f : 0.0f;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const float g = 100.0f * std::fabs(a[p][q]);
                if (sweep > 3 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0.0f;
                } else if (std::fabs(a[p][q]) > threshold) {
                    float h = d[q] - d[p];
                    float t;
                    // t is the tangent of the rotation angle. When h dwarfs the entry, t = a/h
                    // avoids squaring a huge theta; otherwise the smaller root of t^2 + 2 theta t
                    // - 1 = 0 keeps the angle within a quarter turn.
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a[p][q] / h;
                    } else {
                        const float theta = 0.5f * h / a[p][q];
                        t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                        if (theta < 0.0f) {
                            t = -t;
                        }
                    }
                    const float c = 1.0f / std::sqrt(1.0f + t * t);
                    const float s = t * c;
                    const float tau = s / (1.0f + c);
                    h = t * a[p][q];
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a[p][q] = 0.0f;
                    for (int j = 0; j < p; ++j) {
                        rotatePair(a[j][p], a[j][q], s, tau);
                    }
                    for (int j = p + 1; j < q; ++j) {
                        rotatePair(a[p][j], a[j][q], s, tau);
                    }
                    for (int j = q + 1; j < 3; ++j) {
                        rotatePair(a[p][j], a[q][j], s, tau);
                    }
                    for (int j = 0; j < 3; ++j) {
                        rotatePair(v[j][p], v[j][q], s, tau);
                    }
                }
            }
        }
        for (int p = 0; p < 3; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0f;
        }
    }
}

} // namespace

OBB::OBB() { reset(); }

// min (0,0,0) and max (2,4,6) give centre (1,2,3) and extents (1,2,3) along the world axes.
OBB::OBB(const AABB& aabb) {
    _center = (aabb._min + aabb._max) * 0.5f;
    _xAxis.set(1.0f, 0.0f, 0.0f);
    _yAxis.set(0.0f, 1.0f, 0.0f);
    _zAxis.set(0.0f, 0.0f, 1.0f);
    _extents = (aabb._max - aabb._min) * 0.5f;
}

OBB::OBB(const Vec3* verts, int num) {
    reset();
    // Without a point there is nothing to fit (and no first point to start from).
    if (!verts || num <= 0) {
        return;
    }
    float k[3][3];
    covariance(verts, num, k);
    float v[3][3];
    jacobiEigenvectors(k, v);

    Vec3 minimum;
    Vec3 maximum;
    for (int i = 0; i < num; ++i) {
        const Vec3& p = verts[i];
        // Each point is expressed in the eigenvector frame by taking its dot product with each
        // column of v.
        const Vec3 local(v[0][0] * p.x + v[1][0] * p.y + v[2][0] * p.z,
                         v[0][1] * p.x + v[1][1] * p.y + v[2][1] * p.z,
                         v[0][2] * p.x + v[1][2] * p.y + v[2][2] * p.z);
        if (i == 0) {
            minimum = maximum = local;
            continue;
        }
        minimum.set(std::fmin(minimum.x, local.x), std::fmin(minimum.y, local.y),
                    std::fmin(minimum.z, local.z));
        maximum.set(std::fmax(maximum.x, local.x), std::fmax(maximum.y, local.y),
                    std::fmax(maximum.z, local.z));
    }
    _xAxis = normalizedCopy(Vec3(v[0][0], v[1][0], v[2][0]));
    _yAxis = normalizedCopy(Vec3(v[0][1], v[1][1], v[2][1]));
    _zAxis = normalizedCopy(Vec3(v[0][2], v[1][2], v[2][2]));
    // The midpoint of the local bounds is turned back into world space with v itself. For (0,0,0)
    // and (2,0,0), v stays the identity, giving centre (1,0,0) and extents (1,0,0).
    const Vec3 mid = (maximum + minimum) * 0.5f;
    _center.set(v[0][0] * mid.x + v[0][1] * mid.y + v[0][2] * mid.z,
                v[1][0] * mid.x + v[1][1] * mid.y + v[1][2] * mid.z,
                v[2][0] * mid.x + v[2][1] * mid.y + v[2][2] * mid.z);
    _extents = (maximum - minimum) * 0.5f;
}

bool OBB::containPoint(const Vec3& point) const {
    // Inclusive on the faces; the projections are compared with the extents directly, so this
    // relies on unit-length axes.
    const Vec3 d = point - _center;
    return std::fabs(d.dot(_xAxis)) <= _extents.x && std::fabs(d.dot(_yAxis)) <= _extents.y &&
           std::fabs(d.dot(_zAxis)) <= _extents.z;
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis,
              const Vec3& extents) {
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
}

void OBB::reset() {
    _center.setZero();
    _xAxis.setZero();
    _yAxis.setZero();
    _zAxis.setZero();
    _extents.setZero();
}

void OBB::getCorners(Vec3* verts) const {
    // Writes eight entries, so verts must hold at least eight; corners 6 and 3 are the opposite
    // pair at -ex-ey-ez and +ex+ey+ez.
    const Vec3 ex = _xAxis * _extents.x;
    const Vec3 ey = _yAxis * _extents.y;
    const Vec3 ez = _zAxis * _extents.z;
    verts[0] = _center - ex + ey + ez;
    verts[1] = _center - ex - ey + ez;
    verts[2] = _center + ex - ey + ez;
    verts[3] = _center + ex + ey + ez;
    verts[4] = _center + ex + ey - ez;
    verts[5] = _center + ex - ey - ez;
    verts[6] = _center - ex - ey - ez;
    verts[7] = _center - ex + ey - ez;
}

void OBB::getInterval(const OBB& box, const Vec3& axis, float& min, float& max) const {
    Vec3 corners[8];
    box.getCorners(corners);
    // Both boxes are projected onto the same axis with the same length factor, so that factor does
    // not change whether the intervals overlap. A zero axis, from the cross product of parallel
    // edges, maps both boxes to [0,0] and never separates them.
    const float length = axis.length();
    min = max = corners[0].dot(axis) * length;
    for (int i = 1; i < 8; ++i) {
        const float value = corners[i].dot(axis) * length;
        min = std::fmin(min, value);
        max = std::fmax(max, value);
    }
}

Vec3 OBB::getEdgeDirection(int index) const {
    Vec3 corners[8];
    getCorners(corners);
    switch (index) {
    // Corner 5 minus corner 6 is twice the x extent vector, 7 minus 6 twice the y one, and 1 minus
    // 6 twice the z one.
    case 0: return normalizedCopy(corners[5] - corners[6]);
    case 1: return normalizedCopy(corners[7] - corners[6]);
    case 2: return normalizedCopy(corners[1] - corners[6]);
    default: return Vec3::ZERO;
    }
}

Vec3 OBB::getFaceDirection(int index) const {
    Vec3 corners[8];
    getCorners(corners);
    switch (index) {
    // For right-handed axes these are normals along the z, x and negative y axes; the sign does
    // not matter to the interval test.
    case 0: return normalizedCopy(crossOf(corners[2] - corners[1], corners[0] - corners[1]));
    case 1: return normalizedCopy(crossOf(corners[5] - corners[2], corners[3] - corners[2]));
    case 2: return normalizedCopy(crossOf(corners[1] - corners[2], corners[5] - corners[2]));
    default: return Vec3::ZERO;
    }
}

bool OBB::intersects(const OBB& box) const {
    auto separated = [&](const Vec3& axis) {
        float min1, max1, min2, max2;
        getInterval(*this, axis, min1, max1);
        getInterval(box, axis, min2, max2);
        return max1 < min2 || max2 < min1;
    };
    for (int i = 0; i < 3; ++i) {
        if (separated(getFaceDirection(i))) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separated(box.getFaceDirection(i))) return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (separated(crossOf(getEdgeDirection(i), box.getEdgeDirection(j)))) return false;
        }
    }
    return true;
}

void OBB::transform(const Mat4& mat) {
    Vec3 center;
    mat.transformPoint(_center, &center);
    _center = center;
    Vec3 axis;
    mat.transformVector(_xAxis, &axis);
    _xAxis = normalizedCopy(axis);
    mat.transformVector(_yAxis, &axis);
    _yAxis = normalizedCopy(axis);
    mat.transformVector(_zAxis, &axis);
    _zAxis = normalizedCopy(axis);
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    mat.decompose(&scale, &rotation, &translation);
    // The axes were renormalised above, so any stretch by the matrix is carried only by the
    // extents, each scaled by its matching scale component.
    _extents.x *= scale.x;
    _extents.y *= scale.y;
    _extents.z *= scale.z;
}

} // namespace kiln
