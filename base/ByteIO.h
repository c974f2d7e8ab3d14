#pragma once
// Checked little-endian reading and writing of the primitives of the document
// file and the logger records: bytes, 16- and 32-bit integers, doubles. A reader
// never reads past its end: a read that does not fit fails, leaves the output
// untouched and marks the reader failed, so a parser can check once at the end.
#include <QByteArray>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace quiver {

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    explicit ByteReader(const QByteArray& bytes)
        : ByteReader(bytes.constData(), static_cast<std::size_t>(bytes.size())) {}

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return size_ - pos_; }
    bool Ok() const { return ok_; }
    // Marks the reader failed (a parser found a value it cannot accept).
    void Fail() { ok_ = false; }

    bool U8(std::uint8_t& v) {
        if (!Need(1)) {
            return false;
        }
        v = data_[pos_++];
        return true;
    }
    bool U16(std::uint16_t& v) {
        if (!Need(2)) {
            return false;
        }
        v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (!Need(4)) {
            return false;
        }
        v = static_cast<std::uint32_t>(data_[pos_]) |
            (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
            (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
            (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    bool I32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!U32(u)) {
            return false;
        }
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool F64(double& v) {
        if (!Need(8)) {
            return false;
        }
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) {
            u = (u << 8) | data_[pos_ + static_cast<std::size_t>(i)];
        }
        v = std::bit_cast<double>(u);
        pos_ += 8;
        return true;
    }
    // Copies n raw bytes.
    bool Bytes(void* out, std::size_t n) {
        if (!Need(n)) {
            return false;
        }
        if (n != 0) {
            std::memcpy(out, data_ + pos_, n);
        }
        pos_ += n;
        return true;
    }
    // Points at the next n bytes without copying, and skips them; null when they
    // are not there.
    const std::uint8_t* Take(std::size_t n) {
        if (!Need(n)) {
            return nullptr;
        }
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

private:
    bool Need(std::size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    void Reserve(std::size_t n) { out_.reserve(n); }
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F64(double v) {
        const auto u = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) {
            U8(static_cast<std::uint8_t>(u >> (8 * i)));
        }
    }
    void Bytes(const void* data, std::size_t n) { out_.append(static_cast<const char*>(data), n); }

    const std::string& Data() const { return out_; }
    std::string Take() { return std::move(out_); }
    QByteArray ToByteArray() const {
        return QByteArray(out_.data(), static_cast<qsizetype>(out_.size()));
    }

private:
    std::string out_;
};

} // namespace quiver
