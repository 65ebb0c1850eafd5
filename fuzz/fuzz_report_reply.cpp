// Feeds arbitrary bytes to the reading of an upload-token reply: a status from the first two bytes, a
// flag from the third, the rest as the body. Whatever comes in, the reader must return (no crash, no
// exception), and a ticket it accepts must name a usable upload address.
#include "report/ReportAddress.h"
#include "report/ReportClient.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    int status = (data[0] << 8 | data[1]) % 1000;
    bool allowLoopbackHttp = (data[2] & 1) != 0;
    std::string_view body(reinterpret_cast<const char*>(data + 3), size - 3);

    auto reply = qc::parseUploadTokenReply(status, body, allowLoopbackHttp);
    if (const auto* ticket = std::get_if<qc::UploadTicket>(&reply)) {
        if (status < 200 || status > 299) __builtin_trap();
        if (!qc::isUsableReportAddress(ticket->presignedUrl, allowLoopbackHttp)) __builtin_trap();
    } else {
        const auto& error = std::get<qc::ReportError>(reply);
        if (error.code != qc::ReportError::tokenRefused) __builtin_trap();
    }
    return 0;
}
