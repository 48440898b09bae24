/*
 * Reads credential items from a bundle and rejects any that is missing, too large, not a file,
 * empty or without a PEM header. Each rejection is a SetupError naming the item number.
 */
#include "credentials.h"

#include "errors.h"
#include "strings.h"
#include "texts.h"

namespace prumo {

std::string ReadItem(CredentialBundle& bundle, int item)
{
    // The read is capped at kMaxItemBytes; an item over the cap comes back with the TooLarge
    // status.
    BundleItem read = bundle.Read(item, kMaxItemBytes);
    switch (read.status) {
    case BundleItem::Status::Missing: throw SetupError(FillIn(texts::kResourceNotFound, {std::to_string(item)}));
    case BundleItem::Status::TooLarge: throw SetupError(FillIn(texts::kResourceTooLarge, {std::to_string(item)}));
    case BundleItem::Status::NotAFile: throw SetupError(FillIn(texts::kResourceNotAFile, {std::to_string(item)}));
    case BundleItem::Status::Found: break;
    }
    if (read.bytes.empty())
        throw SetupError(FillIn(texts::kResourceEmpty, {std::to_string(item)}));
    if (!HoldsPemBlock(read.bytes))
        throw SetupError(FillIn(texts::kResourceNotPem, {std::to_string(item)}));
    return std::move(read.bytes);
}

bool HoldsPemBlock(std::string_view bytes)
{
    constexpr std::string_view kBegin = "-----BEGIN ";
    for (std::size_t line = 0; line < bytes.size();) {
        // Only a line start counts: "-----BEGIN " must open the bytes or follow a newline, so a
        // marker in the middle of a line is not found.
        if (bytes.substr(line).starts_with(kBegin))
            return true;
        const std::size_t end = bytes.find('\n', line);
        // A last line without a trailing newline ends the scan once its start has been tested.
        if (end == std::string_view::npos)
            break;
        line = end + 1;
    }
    return false;
}

}  // namespace prumo
