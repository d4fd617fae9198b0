#include "services/event_bus.hpp"

#include "services/services.hpp"

namespace jv {

const std::vector<String> EventBus::BOOK_CATEGORIES = {BOOK_FESTIVAL, BOOK_EVENT, BOOK_REQUEST, BOOK_MONK,
                                                       BOOK_BUILD,    BOOK_FIRST, BOOK_OTHER};

EventBus::EventBus() : Node("EventBus") {}

EventBus::~EventBus() {
    if (bus() == this) set_bus(nullptr);
}

void EventBus::notify(const String& text, const String& category) {
    if (quiet) return;
    // A listener may post a notice of its own; the listeners after it must still read this
    // notice's category, so the outer one comes back when the inner announcement ends.
    String outer = notice_category;
    notice_category = category;
    notification_posted.emit(text);
    notice_category = outer;
}

}  // namespace jv
