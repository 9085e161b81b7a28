// Meshes that are the surface of a solid made of boxes, found and taken apart into those boxes.
#include "BoxCells.h"

#include <algorithm>
#include <cmath>

namespace ct {

namespace {

// Bounds on what is looked at: the town's walls, slabs and parapets use a few dozen corners and
// cells; anything far larger stays a triangle mesh.
constexpr size_t MAX_VERTICES = 1024;
constexpr size_t MAX_CELLS = 4096;
constexpr size_t MAX_BOXES = 64;

// The distinct values, each within `tol` of the first of its run.
std::vector<float> Levels(std::vector<float> v, float tol) {
    std::sort(v.begin(), v.end());
    std::vector<float> out;
    for (float x : v)
        if (out.empty() || x - out.back() > tol) out.push_back(x);
    return out;
}

int LevelOf(const std::vector<float>& levels, float x, float tol) {
    auto it = std::lower_bound(levels.begin(), levels.end(), x - tol);
    if (it == levels.end() || std::fabs(*it - x) > tol) return -1;
    return static_cast<int>(it - levels.begin());
}

// Whether (px, py) lies inside the triangle given by its three 2-D corners (either winding).
bool Inside2D(float px, float py, const float* x, const float* y) {
    float d0 = (x[1] - x[0]) * (py - y[0]) - (y[1] - y[0]) * (px - x[0]);
    float d1 = (x[2] - x[1]) * (py - y[1]) - (y[2] - y[1]) * (px - x[1]);
    float d2 = (x[0] - x[2]) * (py - y[2]) - (y[0] - y[2]) * (px - x[2]);
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}

}  // namespace

bool SolidOfBoxes(const Mesh& m, Vec3 scale, std::vector<CellBox>& out) {
    out.clear();
    size_t nv = m.vertices.size(), nt = m.triangles.size() / 3;
    if (nv < 8 || nv > MAX_VERTICES || nt < 12) return false;
    std::vector<Vec3> p(nv);
    float size = 0;
    for (size_t i = 0; i < nv; ++i) {
        p[i] = Vec3::Scale(m.vertices[i], scale);
        size = std::max({size, std::fabs(p[i].x), std::fabs(p[i].y), std::fabs(p[i].z)});
    }
    const float tol = std::max(1e-5f, size * 1e-5f);
    // Every triangle must lie across one axis: its corners share that coordinate.
    struct Face {
        int axis;
        float at, area;
        Vec3 centroid;
        uint32_t v[3];
    };
    std::vector<Face> faces;
    faces.reserve(nt);
    for (size_t t = 0; t < nt; ++t) {
        uint32_t a = m.triangles[3 * t], b = m.triangles[3 * t + 1], c = m.triangles[3 * t + 2];
        if (a >= nv || b >= nv || c >= nv) return false;
        Vec3 n = Vec3::Cross(p[b] - p[a], p[c] - p[a]);
        float area = n.Magnitude() * 0.5f;
        if (area < tol * tol) continue;  // a sliver of no area bounds nothing
        int axis = -1;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(p[a][k] - p[b][k]) <= tol && std::fabs(p[a][k] - p[c][k]) <= tol) axis = k;
        if (axis < 0) return false;
        faces.push_back({axis, p[a][axis], area, (p[a] + p[b] + p[c]) / 3, {a, b, c}});
    }
    if (faces.size() < 12) return false;
    std::vector<float> levels[3];
    for (int k = 0; k < 3; ++k) {
        std::vector<float> v(nv);
        for (size_t i = 0; i < nv; ++i) v[i] = p[i][k];
        levels[k] = Levels(std::move(v), tol);
        if (levels[k].size() < 2) return false;
    }
    const size_t nx = levels[0].size() - 1, ny = levels[1].size() - 1, nz = levels[2].size() - 1;
    if (nx * ny * nz > MAX_CELLS) return false;
    auto cellIndex = [&](size_t i, size_t j, size_t k) { return (k * ny + j) * nx + i; };
    // A cell is inside when a line from a point in it towards +z crosses the surface an odd number
    // of times. The point lies on no grid plane, so the line never grazes a face's edge.
    std::vector<const Face*> zFaces;
    for (const Face& f : faces)
        if (f.axis == 2) zFaces.push_back(&f);
    std::vector<uint8_t> inside(nx * ny * nz, 0);
    for (size_t j = 0; j < ny; ++j)
        for (size_t i = 0; i < nx; ++i) {
            // Off the centre, so that the diagonal splitting a cell-sized quad in two does not
            // pass through the point.
            float cx = levels[0][i] + 0.4137f * (levels[0][i + 1] - levels[0][i]);
            float cy = levels[1][j] + 0.5719f * (levels[1][j + 1] - levels[1][j]);
            // The crossings above each cell of this column, counted once for the whole column.
            std::vector<float> crossings;
            for (const Face* f : zFaces) {
                float x[3], y[3];
                for (int c = 0; c < 3; ++c) {
                    x[c] = p[f->v[c]].x;
                    y[c] = p[f->v[c]].y;
                }
                if (Inside2D(cx, cy, x, y)) crossings.push_back(f->at);
            }
            for (size_t k = 0; k < nz; ++k) {
                float cz = (levels[2][k] + levels[2][k + 1]) / 2;
                size_t above = 0;
                for (float z : crossings) above += z > cz;
                inside[cellIndex(i, j, k)] = above % 2;
            }
        }
    auto in = [&](long i, long j, long k) {
        if (i < 0 || j < 0 || k < 0 || i >= static_cast<long>(nx) || j >= static_cast<long>(ny) || k >= static_cast<long>(nz)) return false;
        return inside[cellIndex(static_cast<size_t>(i), static_cast<size_t>(j), static_cast<size_t>(k))] != 0;
    };
    // The surface must be exactly the boundary of the inside cells: every triangle lies between an
    // inside and an outside cell, and the triangles cover as much area as that boundary has (an open
    // or doubled surface, or one that cuts through the solid, fails one of the two).
    double meshArea = 0;
    for (const Face& f : faces) {
        int k = f.axis, u = (k + 1) % 3, w = (k + 2) % 3;
        int level = LevelOf(levels[k], f.at, tol);
        if (level < 0) return false;
        auto cellAlong = [&](int axis, float x) {
            auto it = std::upper_bound(levels[axis].begin(), levels[axis].end(), x);
            return static_cast<long>(it - levels[axis].begin()) - 1;
        };
        long cu = cellAlong(u, f.centroid[u]), cw = cellAlong(w, f.centroid[w]);
        long before[3], after[3];
        before[k] = level - 1;
        after[k] = level;
        before[u] = after[u] = cu;
        before[w] = after[w] = cw;
        if (in(before[0], before[1], before[2]) == in(after[0], after[1], after[2])) return false;
        meshArea += f.area;
    }
    double boundaryArea = 0;
    for (size_t k = 0; k < nz; ++k)
        for (size_t j = 0; j < ny; ++j)
            for (size_t i = 0; i < nx; ++i) {
                long I = static_cast<long>(i), J = static_cast<long>(j), K = static_cast<long>(k);
                bool here = in(I, J, K);
                double dx = levels[0][i + 1] - levels[0][i], dy = levels[1][j + 1] - levels[1][j], dz = levels[2][k + 1] - levels[2][k];
                // Each face between two cells counted once, from its lower side; the grid's outer
                // faces from the cells on the edge.
                if (here != in(I + 1, J, K)) boundaryArea += dy * dz;
                if (here != in(I, J + 1, K)) boundaryArea += dx * dz;
                if (here != in(I, J, K + 1)) boundaryArea += dx * dy;
                if (i == 0 && here) boundaryArea += dy * dz;
                if (j == 0 && here) boundaryArea += dx * dz;
                if (k == 0 && here) boundaryArea += dx * dy;
            }
    if (boundaryArea <= 0 || std::fabs(meshArea - boundaryArea) > 1e-3 * boundaryArea) return false;
    // Inside cells merged greedily: along x as far as they go, then whole rows along y, then whole
    // layers along z.
    std::vector<uint8_t> taken(inside.size(), 0);
    auto free = [&](size_t i, size_t j, size_t k) { return inside[cellIndex(i, j, k)] && !taken[cellIndex(i, j, k)]; };
    for (size_t k = 0; k < nz; ++k)
        for (size_t j = 0; j < ny; ++j)
            for (size_t i = 0; i < nx; ++i) {
                if (!free(i, j, k)) continue;
                size_t i1 = i + 1, j1 = j + 1, k1 = k + 1;
                while (i1 < nx && free(i1, j, k)) ++i1;
                auto rowFree = [&](size_t jj, size_t kk) {
                    for (size_t ii = i; ii < i1; ++ii)
                        if (!free(ii, jj, kk)) return false;
                    return true;
                };
                while (j1 < ny && rowFree(j1, k)) ++j1;
                auto layerFree = [&](size_t kk) {
                    for (size_t jj = j; jj < j1; ++jj)
                        if (!rowFree(jj, kk)) return false;
                    return true;
                };
                while (k1 < nz && layerFree(k1)) ++k1;
                for (size_t kk = k; kk < k1; ++kk)
                    for (size_t jj = j; jj < j1; ++jj)
                        for (size_t ii = i; ii < i1; ++ii) taken[cellIndex(ii, jj, kk)] = 1;
                if (out.size() == MAX_BOXES) {
                    out.clear();
                    return false;
                }
                Vec3 lo{levels[0][i], levels[1][j], levels[2][k]}, hi{levels[0][i1], levels[1][j1], levels[2][k1]};
                out.push_back({(lo + hi) * 0.5f, (hi - lo) * 0.5f});
            }
    return !out.empty();
}

}  // namespace ct
