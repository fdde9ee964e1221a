#pragma once

namespace ostravel {

// A point or direction in track space (+y is up) or in the cross-section
// plane (x right, y up). Stored as float32; every operation on it computes
// in double and rounds only when it writes a component.
struct Vector3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

}  // namespace ostravel
