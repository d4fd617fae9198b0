#pragma once
// OpenQuery: anything of the play screen that can say whether it is open (the windows, the menu
// and the card holders), so that others ask without knowing its type.

namespace jv {

class OpenQuery {
public:
    virtual ~OpenQuery() = default;
    virtual bool is_open() const = 0;
};

}  // namespace jv
