/*
 * Swaps in a process-wide Qt message handler for the object's lifetime and hands the previous one
 * back on destruction. The static handler reaches the live object through one shared pointer, and
 * a single mutex covers that pointer and the stored texts.
 */
#pragma once
// Collects the Qt log messages of one category while a test runs.
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

class MessageCapture {
public:
    explicit MessageCapture(const char* category) : category_(category) {
        std::lock_guard lock(mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex());
        return messages_;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        std::lock_guard lock(mutex());
        MessageCapture* self = current();
        // The category is compared by its text, not its address; messages of other categories are
        // dropped here and not passed on to previous_.
        if (self && context.category && self->category_ == context.category)
            self->messages_.push_back(text.toStdString());
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static MessageCapture*& current() {
        static MessageCapture* c = nullptr;
        return c;
    }

    std::string category_;
    QtMessageHandler previous_ = nullptr;
    std::vector<std::string> messages_;
};
