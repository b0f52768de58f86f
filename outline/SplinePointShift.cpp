/*
 * Rotates a closed spline's control points in world space, leaving the loop's shape in place while
 * changing its first point.
 */
#include "outline/SplinePointShift.h"
#include "engine/core/Log.h"
#include "engine/spline/Spline.h"
#include <vector>

void SplinePointShift::Shift(int delta) {
    eng::Spline* spline = gameObject().GetComponent<eng::Spline>();
    if (!spline) {
        eng::Log::Warning("SplinePointShift: no spline on " + gameObject().name);
        return;
    }
    const std::vector<eng::SplinePoint> p = spline->GetWorldPoints();
    if (delta == 0 || !spline->IsClosed()) return;
    const int n = static_cast<int>(p.size());
    const int m = n - 1; // distinct points; the last entry is the closing copy
    if (m <= 0) return;
    // In C++ the remainder keeps the sign of delta, hence the added m. With 4 distinct points, -1
    // becomes 3, so the old last point comes first.
    const int d = ((delta % m) + m) % m;
    std::vector<eng::SplinePoint> q(static_cast<size_t>(n));
    for (int k = 0; k < m; ++k) q[static_cast<size_t>(k)] = p[static_cast<size_t>((k + d) % m)];
    // The closing entry must repeat the new first point, not the old one.
    q[static_cast<size_t>(m)] = q[0];
    spline->SetWorldPoints(q);
}
