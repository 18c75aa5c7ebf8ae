// The course-start count: the courses the game has begun to draw. It is the course generation of the
// ride, the zones and the digest, and each course start resets the draw-distance factors.
#pragma once

#include <cstdint>

namespace zanth::drawdist {

std::uint64_t course_starts();
// The count back to 0, as at start-up; the factors stay as they are.
void reset_course_starts();

// A new course: one more course start, ceiling back to the target and the factor in use to
// max(1, target), so that every course begins at the full chosen factor.
void note_course_start();

} // namespace zanth::drawdist
