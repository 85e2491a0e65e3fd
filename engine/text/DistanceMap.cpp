// Signed distance fields of glyph coverage, by the anti-aliased Euclidean
// distance transform (edtaa3): sub-pixel edge positions come from each edge
// sample's coverage and gradient, and nearest-edge offsets are propagated
// over the field until nothing changes.
#include <cmath>
#include <new>
#include <vector>

#include "text/FontFreeType.h"

namespace kiln {

namespace {

// Distance given to samples that no edge has reached yet; any real candidate beats it, and the
// output clamps it to 0.
const double kFar = 1000000.0;

// Fills gx and gy with the unit coverage gradient of each partly covered interior sample, from a
// 3x3 kernel that weights the four direct neighbours by about the square root of 2. Border samples
// and samples with coverage 0 or 1 get (0, 0). The vector points toward higher coverage: with only
// the right-hand column covered, x is positive.
void computeGradient(const std::vector<double>& field, int w, int h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    const double r = 1.4142136;
    gx.assign(field.size(), 0.0);
    gy.assign(field.size(), 0.0);
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (field[k] > 0.0 && field[k] < 1.0) {
                const double x = -field[k - w - 1] - r * field[k - 1] - field[k + w - 1] + field[k - w + 1] +
                                 r * field[k + 1] + field[k + w + 1];
                const double y = -field[k - w - 1] - r * field[k - w] - field[k - w + 1] + field[k + w - 1] +
                                 r * field[k + w] + field[k + w + 1];
                const double length = x * x + y * y;
                // A zero gradient, as in a uniform neighbourhood, stays (0, 0) instead of being
                // divided by zero.
                if (length > 0.0) {
                    const double root = std::sqrt(length);
                    gx[k] = x / root;
                    gy[k] = y / root;
                } else {
                    gx[k] = x;
                    gy[k] = y;
                }
            }
        }
    }
}

// Distance from a sample's centre to the edge through it, from its coverage a
// and the edge normal (gx, gy).
double edgeDistance(double gx, double gy, double a) {
    // An axis-aligned normal, or the zero gradient from computeGradient, falls back to the linear
    // model: coverage 0.25 gives 0.25, and coverage 0.75 gives -0.25.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    // Folding the normal into the first octant (gx >= gy >= 0) lets one set of formulas serve
    // every direction.
    gx = std::fabs(gx / length);
    gy = std::fabs(gy / length);
    if (gx < gy) {
        const double t = gx;
        gx = gy;
        gy = t;
    }
    // Below coverage a1 the covered part is a corner triangle; between a1 and 1 - a1 it is a band
    // across the sample; above that it is the complement of a triangle. For a 45-degree normal a1
    // is 0.5, and coverage 0.25 gives 0.7071 - 0.5 = 0.2071.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// One distance propagation over a field. dx and dy hold each sample's offset from its nearest edge
// sample, and dist holds the distance found so far. It refers to field, gx and gy without owning
// them, so those must outlive run().
struct Transform {
    const std::vector<double>& field;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    int w;
    int h;
    std::vector<short> dx;
    std::vector<short> dy;
    std::vector<double> dist;

    // Distance through candidate c, whose nearest edge sample lies at offset
    // (cx, cy) from it, for the offset (nx, ny) seen from the sample itself.
    double candidate(int c, int cx, int cy, int nx, int ny) const {
        // The linear index of the nearest edge sample; only the whole-array range is checked.
        const int closest = c - cx - cy * w;
        if (closest < 0 || closest >= w * h) {
            return kFar;
        }
        // Coverage is clamped to [0, 1], and an uncovered sample cannot hold an edge.
        double a = field[closest];
        if (a > 1.0) {
            a = 1.0;
        }
        if (a < 0.0) {
            a = 0.0;
        }
        if (a == 0.0) {
            return kFar;
        }
        const double di = std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny);
        // At zero offset the candidate is the edge sample itself, so its own gradient gives the
        // normal; otherwise the offset direction serves as the normal.
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(nx, ny, a);
        return di + df;
    }

    // Tries the neighbour at offset (ox, oy) from sample i (which must exist).
    bool tryNeighbour(int i, int ox, int oy) {
        const int c = i + ox + oy * w;
        const int cx = dx[c];
        const int cy = dy[c];
        const int nx = cx - ox;
        const int ny = cy - oy;
        const double d = candidate(c, cx, cy, nx, ny);
        // Only a gain above 0.001 counts, so rounding-level changes cannot keep the loop in run()
        // going.
        if (d < dist[i] - 0.001) {
            dx[i] = static_cast<short>(nx);
            dy[i] = static_cast<short>(ny);
            dist[i] = d;
            return true;
        }
        return false;
    }

    // Seeds dist with kFar when uncovered, 0 when fully covered and the edge distance in between.
    // It then sweeps the rows down and then up, repeating until a full round changes nothing.
    // Samples with dist 0 or below are edges or inside and are never updated.
    void run() {
        const int n = w * h;
        dx.assign(n, 0);
        dy.assign(n, 0);
        dist.assign(n, 0.0);
        for (int i = 0; i < n; ++i) {
            if (field[i] <= 0.0) {
                dist[i] = kFar;
            } else if (field[i] < 1.0) {
                dist[i] = edgeDistance(gx[i], gy[i], field[i]);
            }
        }
        bool changed = true;
        while (changed) {
            changed = false;
            // Rows downwards: from above and the left, then from the right.
            for (int y = 1; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int i = y * w + x;
                    if (dist[i] <= 0.0) {
                        continue;
                    }
                    if (x > 0) {
                        changed |= tryNeighbour(i, -1, 0);
                        changed |= tryNeighbour(i, -1, -1);
                    }
                    changed |= tryNeighbour(i, 0, -1);
                    if (x < w - 1) {
                        changed |= tryNeighbour(i, 1, -1);
                    }
                }
                for (int x = w - 2; x >= 0; --x) {
                    const int i = y * w + x;
                    if (dist[i] > 0.0) {
                        changed |= tryNeighbour(i, 1, 0);
                    }
                }
            }
            // Rows upwards: from below and the right, then from the left.
            for (int y = h - 2; y >= 0; --y) {
                for (int x = w - 1; x >= 0; --x) {
                    const int i = y * w + x;
                    if (dist[i] <= 0.0) {
                        continue;
                    }
                    if (x < w - 1) {
                        changed |= tryNeighbour(i, 1, 0);
                        changed |= tryNeighbour(i, 1, 1);
                    }
                    changed |= tryNeighbour(i, 0, 1);
                    if (x > 0) {
                        changed |= tryNeighbour(i, -1, 1);
                    }
                }
                for (int x = 1; x < w; ++x) {
                    const int i = y * w + x;
                    if (dist[i] > 0.0) {
                        changed |= tryNeighbour(i, -1, 0);
                    }
                }
            }
        }
    }
};

} // namespace

// Returns a new[] buffer of (width + 2*spread) * (height + 2*spread) bytes, which the caller frees
// with delete[]. It is null for a negative size, for a missing bitmap with nonzero area, or when
// allocation fails.
unsigned char* makeDistanceMap(const unsigned char* bitmap, long width, long height) {
    const int spread = FontFreeType::DistanceMapSpread;
    if (width < 0 || height < 0 || (width * height > 0 && !bitmap)) {
        return nullptr;
    }
    const int w = static_cast<int>(width) + 2 * spread;
    const int h = static_cast<int>(height) + 2 * spread;
    std::vector<double> field(static_cast<size_t>(w) * h, 0.0);
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            // Source row y lands in field row y, shifted right by spread columns, so all 2*spread
            // extra rows lie below the glyph.
            field[static_cast<size_t>(y * w + x + spread)] = bitmap[y * width + x] / 255.0;
        }
    }
    std::vector<double> gx;
    std::vector<double> gy;
    computeGradient(field, w, h, gx, gy);
    // The outside pass: distances from uncovered samples to the shape.
    Transform outside{field, gx, gy, w, h, {}, {}, {}};
    outside.run();

    // Inverting coverage makes the inside pass measure distances from covered samples to the
    // background, using its own gradients.
    for (double& v : field) {
        v = 1.0 - v;
    }
    // outside still refers to field, gx and gy, which change from here on; only its finished dist
    // is read afterwards.
    computeGradient(field, w, h, gx, gy);
    Transform inside{field, gx, gy, w, h, {}, {}, {}};
    inside.run();

    auto* out = new (std::nothrow) unsigned char[static_cast<size_t>(w) * h];
    if (!out) {
        return nullptr;
    }
    for (size_t i = 0; i < field.size(); ++i) {
        const double o = outside.dist[i] < 0.0 ? 0.0 : outside.dist[i];
        const double in = inside.dist[i] < 0.0 ? 0.0 : inside.dist[i];
        // 128 marks the edge, and each pixel of distance moves the value 16 levels: 2 pixels
        // outside gives 96, and 3 inside gives 176. Beyond 8 pixels outside the value clamps to 0.
        double value = 128.0 - 16.0 * (o - in);
        if (value < 0.0) {
            value = 0.0;
        } else if (value > 255.0) {
            value = 255.0;
        }
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

} // namespace kiln
