// The world map's GeoJSON reader over any bytes: it answers with shapes or an error, and the
// shapes it gives hold only points on the globe and rings of at least three points.
#include <cstdint>
#include <cstdlib>

#include "ui/map/land_shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kavrik::map::LandReadResult result = kavrik::map::ReadLandShapes(bytes);
    if (!result.shapes) {
        if (result.error.isEmpty()) std::abort();
        return 0;
    }
    for (const kavrik::map::LandPolygon& polygon : result.shapes->polygons) {
        if (polygon.rings.empty()) std::abort();
        for (const kavrik::map::Ring& ring : polygon.rings) {
            if (ring.size() < 3) std::abort();
            for (const QPointF& p : ring) {
                if (!(p.x() >= -180.0 && p.x() <= 180.0 && p.y() >= -90.0 && p.y() <= 90.0)) std::abort();
            }
        }
    }
    return 0;
}
