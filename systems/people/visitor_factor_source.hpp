#pragma once
// VisitorFactorSource: a node whose days draw more (or fewer) visitors than usual. The visitor
// plan asks the node "Consecration" through it, when the world has one.

namespace jv {

class VisitorFactorSource {
public:
    virtual ~VisitorFactorSource() = default;
    // The share of the day's expected visitors; 1.0 on an ordinary day.
    virtual double visitor_factor() const = 0;
};

}  // namespace jv
