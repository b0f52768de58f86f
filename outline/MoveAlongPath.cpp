/*
 * Moves a position along a polyline by distance. SetAsStartPoint caches the last index and the
 * first segment, so it must run after `points` changes and before Step. Between steps,
 * currentLength and remainingLength split the current segment into its walked and unwalked parts.
 */
#include "outline/MoveAlongPath.h"

using eng::Vec2;

Vec2 MoveAlongPath::Direction(Vec2 from, Vec2 to, float length) {
    return length > 1e-5f ? (to - from) / length : Vec2{};
}

void MoveAlongPath::SetAsStartPoint() {
    isCompleted = false;
    currentIndex = 0;
    nextIndex = 1;
    currentLength = 0.0f;
    lastIndex = static_cast<int>(points.size()) - 1;
    if (points.size() < 2) {
        // Nothing to walk: a lone point is already the end.
        currentPosition = startPoint = endPoint = points.empty() ? Vec2{} : points[0];
        currentDirection = {};
        remainingLength = 0.0f;
        isCompleted = true;
        return;
    }
    currentPosition = startPoint = points[0];
    endPoint = points[1];
    remainingLength = (endPoint - startPoint).Magnitude();
    currentDirection = Direction(startPoint, endPoint, remainingLength);
}

void MoveAlongPath::Step(float distance) {
    // The negated comparison also turns away NaN, which fails every ordering test.
    if (isCompleted || !(distance >= 0.0f)) return;
    if (!(distance > remainingLength)) {
        remainingLength -= distance;
        currentLength += distance;
        currentPosition = startPoint + currentDirection * currentLength;
        return;
    }
    float left = distance;
    do {
        currentIndex = nextIndex;
        nextIndex = nextIndex + 1;
        // On the last point nextIndex is already past the end, so the walk must stop before
        // points[nextIndex] is read.
        if (currentIndex >= lastIndex) {
            isCompleted = true;
            if (lastIndex >= 0 && static_cast<size_t>(lastIndex) < points.size())
                currentPosition = points[static_cast<size_t>(lastIndex)];
            return;
        }
        // With points at x = 0, 3 and 5, a step of 4 from the start uses up the first 3 and leaves
        // 1. The next segment is 2 long, so the loop ends with the position at x = 4 and 1
        // remaining.
        left -= remainingLength;
        startPoint = points[static_cast<size_t>(currentIndex)];
        endPoint = points[static_cast<size_t>(nextIndex)];
        remainingLength = (endPoint - startPoint).Magnitude();
    } while (left > remainingLength);
    currentDirection = Direction(startPoint, endPoint, remainingLength);
    remainingLength -= left;
    currentLength = left;
    currentPosition = startPoint + currentDirection * left;
}
