// A call from the event loop, made once for however many requests come
// before it: a burst of events about a window leads to one look at it,
// taken once the toolkit has handled those events itself.
#pragma once

#include <functional>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace numvora::ui {

class LaterCall {
public:
    // The queued call goes to context, so it is dropped with context: this
    // must be a member of context, or live as long as it.
    LaterCall(QObject& context, std::function<void()> call) : context_(context), call_(std::move(call)) {}
    LaterCall(const LaterCall&) = delete;
    LaterCall& operator=(const LaterCall&) = delete;

    void request() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                pending_ = false;
                call_();
            },
            Qt::QueuedConnection);
    }

private:
    QObject& context_;
    std::function<void()> call_;
    bool pending_ = false;
};

}  // namespace numvora::ui
