#include "base/JsonWriter.h"

#include "base/MachineText.h"
#include "base/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace quiver {

JsonWriter::JsonWriter(Sink sink, std::size_t flushBytes)
    : sink_(std::move(sink)), flushBytes_(flushBytes) {
    out_.reserve(flushBytes_ < 4096 ? 4096 : flushBytes_ + 256);
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasElement_.empty()) {
        if (hasElement_.back()) {
            out_ += ',';
        }
        hasElement_.back() = true;
    }
    if (breakPending_) {
        out_ += '\n';
        breakPending_ = false;
    }
}

void JsonWriter::Close(char bracket) {
    if (breakPending_) {
        out_ += '\n';
        breakPending_ = false;
    }
    out_ += bracket;
    if (!hasElement_.empty()) {
        hasElement_.pop_back();
    }
    FlushIfFull();
}

void JsonWriter::FlushIfFull() {
    if (out_.size() >= flushBytes_) {
        Flush();
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    hasElement_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    hasElement_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    AppendJsonString(out_, key);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendJsonString(out_, text);
    FlushIfFull();
    return *this;
}

JsonWriter& JsonWriter::Number(double v) {
    BeforeValue();
    if (std::isfinite(v)) {
        AppendShortest(out_, v);
    } else {
        out_ += "null"; // JSON has no NaN nor infinities
    }
    FlushIfFull();
    return *this;
}

JsonWriter& JsonWriter::Number(const std::optional<double>& v) {
    return v ? Number(*v) : Null();
}

JsonWriter& JsonWriter::Int(std::int64_t v) {
    BeforeValue();
    AppendInt(out_, v);
    FlushIfFull();
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    BeforeValue();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::RawNumber(std::string_view digits) {
    BeforeValue();
    out_ += digits;
    FlushIfFull();
    return *this;
}

JsonWriter& JsonWriter::Numbers(const std::vector<double>& values) {
    BeginArray();
    for (const double v : values) {
        Number(v);
    }
    return EndArray();
}

JsonWriter& JsonWriter::Break() {
    breakPending_ = true;
    return *this;
}

bool JsonWriter::Flush() {
    if (ok_ && !out_.empty()) {
        ok_ = sink_(out_);
    }
    out_.clear();
    return ok_;
}

bool JsonWriter::EndDocument() {
    out_ += '\n';
    return Flush();
}

JsonWriter::Sink StdoutSink() {
    return [](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    };
}

JsonWriter::Sink StringSink(std::string& text) {
    return [&text](std::string_view bytes) {
        text += bytes;
        return true;
    };
}

} // namespace quiver
