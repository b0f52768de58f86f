#pragma once
#include "engine/core/Vec2.h"
#include <vector>

// Walks a point along a polyline by arc length; never loops. Once it runs past
// the last point it stays there, completed, until SetAsStartPoint.
class MoveAlongPath {
public:
    // The polyline, at least two points. A copy of its own: the owner may
    // replace its points at any time without leaving the walk a dangling view.
    std::vector<eng::Vec2> points;

    // Back on the first point of the first segment, not completed.
    void SetAsStartPoint();
    // Advances by distance across as many segments as needed. A distance that
    // exactly uses up a segment stops on its end point; the overshoot past the
    // last point is dropped. A negative or NaN distance is no step.
    void Step(float distance);

    // --- state, read only: set by SetAsStartPoint and changed by Step ---
    eng::Vec2 CurrentPosition() const { return currentPosition; }
    bool IsCompleted() const { return isCompleted; }

private:
    static eng::Vec2 Direction(eng::Vec2 from, eng::Vec2 to, float length);

    eng::Vec2 currentPosition{};
    bool isCompleted = false;
    eng::Vec2 startPoint{};
    eng::Vec2 endPoint{};
    eng::Vec2 currentDirection{};
    float remainingLength = 0.0f;
    float currentLength = 0.0f;
    int lastIndex = 0;
    int currentIndex = 0;
    int nextIndex = 0;
};
