// Pictures through the Windows Imaging Component, the system's own decoders, which are
// kept up to date with the system and need no library beside the program.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "formats/picture/PictureBackends.h"

namespace vantrel::picture {

namespace {

using Microsoft::WRL::ComPtr;

// The decoders read the file from memory, so the file takes its share of the limit.
constexpr std::size_t kDecoderReserve = 4 << 20;

// COM for this thread, for as long as the decoding takes; a thread that has it already
// (in whichever model) keeps it.
class ComScope {
  public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result_;
};

const GUID& ContainerOf(PictureFormat format) {
    switch (format) {
        case PictureFormat::kPng:
            return GUID_ContainerFormatPng;
        case PictureFormat::kJpeg:
            return GUID_ContainerFormatJpeg;
        case PictureFormat::kBmp:
            break;
    }
    return GUID_ContainerFormatBmp;
}

// Whether the file lacks the end its format gives every whole file: the system's decoders
// do not tell a picture cut short from a damaged one.
bool EndIsMissing(const std::vector<std::uint8_t>& bytes, PictureFormat format) {
    constexpr std::uint8_t kPngEnd[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    constexpr std::size_t kBmpSizeAt = 2;
    switch (format) {
        case PictureFormat::kPng:
            return bytes.size() < sizeof kPngEnd ||
                   !std::equal(std::begin(kPngEnd), std::end(kPngEnd),
                               bytes.end() - sizeof kPngEnd);
        case PictureFormat::kJpeg:
            return bytes.size() < 2 || bytes[bytes.size() - 2] != 0xFF || bytes.back() != 0xD9;
        case PictureFormat::kBmp:
            if (bytes.size() < kBmpSizeAt + 4) {
                return true;
            }
            // The size its header states.
            return bytes.size() <
                   (bytes[kBmpSizeAt] | bytes[kBmpSizeAt + 1] << 8 | bytes[kBmpSizeAt + 2] << 16 |
                    static_cast<std::size_t>(bytes[kBmpSizeAt + 3]) << 24);
    }
    return false;
}

PictureResult Unreadable(const SourceReader& file, const std::vector<std::uint8_t>& bytes,
                         PictureFormat format) {
    if (EndIsMissing(bytes, format)) {
        return CutShort(file, format);
    }
    return Damaged(format, "the system's decoder refuses it");
}

}  // namespace

PictureResult DecodeWithWic(SourceReader& file, PictureFormat format, std::size_t memoryLimit) {
    const auto length = file.Length();
    if (!length || !file.Seek(0)) {
        return CutShort(file, format);
    }
    if (static_cast<std::uint64_t>(*length) > memoryLimit / 2) {
        return Fault(PictureFault::kTooLarge, "the picture needs too much memory to convert");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*length));
    if (!file.ReadAll(bytes.data(), bytes.size())) {
        return CutShort(file, format);
    }

    const ComScope com;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    if (!com.usable() ||
        FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoder(ContainerOf(format), nullptr, &decoder))) {
        return Damaged(format, "the system cannot decode it");
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, &frame))) {
        return Unreadable(file, bytes, format);
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height))) {
        return Unreadable(file, bytes, format);
    }
    if (auto refused = RefuseSize(width, height, kDecoderReserve + bytes.size(), memoryLimit)) {
        return std::move(*refused);
    }
    // Straight (not premultiplied) alpha, in the order every version of the system has.
    ComPtr<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted))) {
        return Unreadable(file, bytes, format);
    }
    DecodedPicture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgba.resize(std::size_t{width} * height * 4);
    if (FAILED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.rgba.size()),
                                     picture.rgba.data()))) {
        return Unreadable(file, bytes, format);
    }
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        std::swap(picture.rgba[i], picture.rgba[i + 2]);
    }
    PictureResult result;
    result.picture = std::move(picture);
    return result;
}

}  // namespace vantrel::picture
