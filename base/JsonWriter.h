#pragma once
// A streaming JSON writer: values go out as they are written, through a
// buffer that is handed to a sink once it holds `flushBytes`, so an output of
// any size never exists whole in memory (a dump of 16 million samples).
//
//     JsonWriter json(StdoutSink());
//     json.BeginObject();
//     json.Key("sample_count").Int(n);
//     json.Key("samples").BeginArray();
//     for (...) { json.Break(); json.BeginArray().Number(x).Number(y).EndArray(); }
//     json.EndArray().EndObject();
//     json.EndDocument();                 // the closing newline, then flush
//     if (!json.ok()) ...                 // a write failed
//
// Commas are put in by the writer. Break() asks for a line break before the
// next element (after its comma) or before the closing bracket, so a long
// array can be read a line per element; nothing else adds white space.
// Numbers take the shortest round-trip layout of AppendShortest (null for NaN
// and the infinities); strings are escaped by AppendJsonString.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

class JsonWriter {
public:
    // Takes the bytes written so far; false when they could not be written.
    using Sink = std::function<bool(std::string_view)>;

    static constexpr std::size_t kDefaultFlushBytes = std::size_t{1} << 20;

    explicit JsonWriter(Sink sink, std::size_t flushBytes = kDefaultFlushBytes);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The key of the next member of the current object.
    JsonWriter& Key(std::string_view key);

    JsonWriter& String(std::string_view text);
    JsonWriter& Number(double v);
    JsonWriter& Number(const std::optional<double>& v);
    JsonWriter& Int(std::int64_t v);
    JsonWriter& Bool(bool v);
    JsonWriter& Null();
    // A number already laid out as JSON (digits the caller formatted).
    JsonWriter& RawNumber(std::string_view digits);
    // An array of numbers.
    JsonWriter& Numbers(const std::vector<double>& values);

    // A line break before the next element or closing bracket.
    JsonWriter& Break();

    // Hands what is buffered to the sink now (a table printed a row at a time).
    bool Flush();
    // Ends the output with a newline and flushes; returns ok().
    bool EndDocument();
    // False once the sink has refused bytes; everything after is dropped.
    bool ok() const { return ok_; }

private:
    void BeforeValue();
    void Close(char bracket);
    void FlushIfFull();

    Sink sink_;
    std::size_t flushBytes_;
    std::string out_;
    // Per open container: whether it holds an element yet.
    std::vector<bool> hasElement_;
    bool afterKey_ = false;
    bool breakPending_ = false;
    bool ok_ = true;
};

// A sink that writes to standard output.
JsonWriter::Sink StdoutSink();
// A sink that appends to `text` (tests, small outputs).
JsonWriter::Sink StringSink(std::string& text);

} // namespace quiver
