#pragma once
// Advanceable: anything that moves on by game hours rather than by frames. Every walker of the
// group "agents" is one; the clock's fast forward hands each of them the hours it skips.

namespace jv {

class Advanceable {
public:
    virtual ~Advanceable() = default;
    virtual void advance(double hours) = 0;
};

}  // namespace jv
