/*
 * Loads image files into device textures and keeps them in one list of records, counted by users
 * and shared by all Texture objects. The first object constructed resets that state and picks the
 * pixel formats the device offers; the last one destroyed releases what is left. A load looks the
 * name up, reads the file into a system-memory surface, copies that for the device and files a
 * record under a new handle. Callers keep the record's handle, while drawing needs the device's
 * own, called immediate here. Format and shrink choices affect only images loaded after them.
 */
#include "objects/layer/texture.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "objects/layer/device_errors.h"
#include "objects/layer/render_state_cache.h"
#include "objects/layer/texture_tga.h"
#include "objects/layer/tracked_alloc.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::BmpImage;
using kov::platform::LockedRect;
using kov::platform::PixelFormat;
using kov::platform::Rect;
using kov::platform::Surface;
using kov::platform::SurfaceResult;
using kov::platform::traceFormat;
using kov::platform::traceMessage;

namespace {

// Handles of loaded textures lie above the ids animation frames draw (1..32767).
constexpr std::uint32_t kFirstLoadHandle = 0x10000;

// Takes the last four characters, dot included, so A.BMP gives ".bmp" and a.jpeg gives "jpeg". A
// name under four characters gives an empty string, which the callers reject as an unknown
// extension.
std::string lowerExtension(const std::string& name) {
  if (name.size() < 4) return {};
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

void replaceExtension(std::string& name, const char* ext) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  name = name.substr(0, dot) + ext;
}

std::string resolved(const std::string& windowsPath) { return kov::platform::resolvePath(windowsPath); }

TextureRecord* findRecord(std::uint32_t handle) {
  // Zero means no texture. Released records stay in the list with handle 0, so without this test a
  // lookup of 0 would find one of them.
  if (!handle) return nullptr;
  for (auto& r : textureState().records)
    if (r->handle == handle) return r.get();
  return nullptr;
}

// Alpha images are stored in the 4444 format, so both a hardware device and that format are
// needed.
bool alphaUsable() { return deviceState().hardware && textureState().format4444 >= 0; }

// Draws the bitmap 1:1 into the surface, as a plain source copy through a device context
// would: indices into a palette surface, colours converted for an RGB one.
void drawBitmap(Surface& surface, const BmpImage& bitmap) {
  // Only the overlap is drawn; where the surface is larger than the bitmap, the remaining pixels
  // are left as they were.
  const int w = std::min(surface.width(), bitmap.width), h = std::min(surface.height(), bitmap.height);
  const bool palette = surface.format() == PixelFormat::Palette8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t index = bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x];
      if (palette) {
        surface.setPixel(x, y, index);
      } else {
        const std::uint32_t c = bitmap.palette[index];
        surface.setPixel(x, y, kov::platform::device3d::packPixel(surface.format(), c & 0x00FFFFFF));
      }
    }
}

}  // namespace

void* TextureRecord::operator new(std::size_t bytes) {
  void* memory = trackedAlloc(__FILE__, __LINE__, bytes);
  // Throwing here keeps the constructor from running on a null address.
  if (!memory) throw std::bad_alloc();
  return memory;
}
void TextureRecord::operator delete(void* memory) { trackedFree(__FILE__, __LINE__, memory); }

TextureModuleState& textureState() {
  static TextureModuleState state;
  return state;
}

Texture::Texture(const std::string& folder) : InitDevice(0) {
  TextureModuleState& t = textureState();
  // Only the first object sets the folder and enumerates the formats; a folder passed to a later
  // one is ignored, and setFolder is the way to change it.
  if (t.referenceCount++ == 0) {
    t.records.clear();
    t.textureMemory = 0;
    t.shrink = 0;
    t.firstNonAlphaHandle = 0;
    t.folder = folder;
    enumerateFormats();
  }
}

Texture::~Texture() {
  TextureModuleState& t = textureState();
  // Textures outlive any single object and go only with the last one.
  if (--t.referenceCount > 0) return;
  t.referenceCount = 0;
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  for (auto& r : t.records) {
    // Records already emptied by releaseByImmediateHandle have no device handle and are passed
    // over; those that still have one were never given back by their users.
    if (r->immediate) {
      traceFormat("Texture leak %s - %d users", r->name.c_str(), r->users);
      if (device) device->releaseTexture(r->immediate);
    }
  }
  t.records.clear();
  renderStateCache().forgetTextureAndMaterial();
  traceFormat("_MemoryUsed for textures: %ld", t.textureMemory);
  t.textureMemory = 0;
}

int Texture::enumerateFormats() {
  TextureModuleState& t = textureState();
  t.formats.clear();
  // An index of -1 marks a format the device does not offer; createSurface refuses it.
  t.defaultFormat = t.format4444 = t.format1555 = t.format555 = t.format565 = -1;
  for (const kov::platform::device3d::TextureFormatDescription& d : kov::platform::device3d::enumerateTextureFormats()) {
    TextureFormatEntry e;
    e.description = d;
    if (d.palette && (d.paletteBits == 8 || d.paletteBits == 4)) {
      e.palette = 1;
      e.paletteBits = d.paletteBits;
    } else if (!d.palette) {
      e.redBits = kov::platform::device3d::maskBits(d.masks.red);
      e.greenBits = kov::platform::device3d::maskBits(d.masks.green);
      e.blueBits = kov::platform::device3d::maskBits(d.masks.blue);
    }
    const int index = static_cast<int>(t.formats.size());
    t.formats.push_back(e);
    // The first format is a stopgap that any 8-bit palette format replaces.
    if (t.defaultFormat < 0 || (e.palette && e.paletteBits == 8)) t.defaultFormat = index;
    if (!e.palette) {
      // The RGB formats are told apart by their bit counts: 5, 6, 5 is taken as 565, and 5, 5, 5
      // as 1555 with alpha pixels or as 555 without.
      if (e.redBits == 4 && e.greenBits == 4 && e.blueBits == 4) t.format4444 = index;
      else if (e.redBits == 5 && e.blueBits == 5) {
        if (d.alphaPixels) t.format1555 = index;
        else if (e.greenBits != 5) t.format565 = index;
        else t.format555 = index;
      }
    }
    traceFormat("Texture format%d: r=%d, g=%d, b=%d, palette=%d, flags = %s%s", index, e.redBits, e.greenBits,
                e.blueBits, e.paletteBits, e.palette ? "PALETTEINDEXED " : "RGB ", d.alphaPixels ? "ALPHAPIXELS" : "");
  }
  if (t.defaultFormat >= 0) t.current = t.formats[t.defaultFormat];
  traceFormat("_DefaultTextureFormat is %d", t.defaultFormat);
  if (t.format4444 < 0) traceMessage("No alpha channel support for this device.");
  return t.defaultFormat >= 0 ? 1 : 0;
}

// Makes later images without alpha load as 1555. copyBitmap looks at current to decide whether to
// turn the colour key into the alpha bit, so both fields must change together.
int Texture::useFormat1555() {
  TextureModuleState& t = textureState();
  if (t.format1555 < 0) return 0;
  t.defaultFormat = t.format1555;
  t.current = t.formats[t.format1555];
  return 1;
}

void Texture::chooseShrinkMode() {
  TextureModuleState& t = textureState();
  const DeviceState& d = deviceState();
  // The limit depends on the current format, so this belongs after the format has been chosen. A
  // total of 7000000 is enough with a palette format but not with an RGB one; without hardware,
  // textures are shrunk whatever the total.
  const std::uint32_t minimum = t.current.palette ? 6000000u : 8000000u;
  if (d.hardware && d.totalVideoMemory >= minimum) {
    t.shrink = 0;
    return;
  }
  t.shrink = 1;
  traceFormat("Video Memory:%u < Min.%u -> using shrink textures", d.totalVideoMemory, minimum);
}

void Texture::setFolder(const std::string& folder) { textureState().folder = folder; }

std::shared_ptr<Surface> Texture::createSurface(int width, int height, bool systemMemory, int formatIndex) {
  const TextureModuleState& t = textureState();
  // Catches the -1 of a format that was not found before it is used as an index.
  if (formatIndex < 0 || formatIndex >= static_cast<int>(t.formats.size())) {
    traceMessage("Can't create texture: invalid texture format.");
    return nullptr;
  }
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return nullptr;
  return Surface::create(width, height, t.formats[formatIndex].description.format, !systemMemory);
}

void Texture::setColourKey(Surface& surface, BmpImage* bitmap) {
  const PixelFormat format = surface.format();
  if (format == PixelFormat::Palette8) {
    auto& palette = surface.palette();
    // Entries beyond the bitmap's own palette stay opaque black.
    palette.fill(0xFF000000);
    if (!bitmap) {
      surface.clearColorKey();
      return;
    }
    const int count = std::clamp(bitmap->paletteSize, 0, 256);
    int key = -1;
    for (int i = 0; i < count; ++i) {
      palette[i] = 0xFF000000 | (bitmap->palette[i] & 0xFFFFFF);
      // Pure cyan marks the transparent colour. If several entries are cyan, the last becomes the
      // key.
      if ((bitmap->palette[i] & 0xFFFFFF) == 0x00FFFF) key = i;
    }
    if (key >= 0 && deviceState().separateDevice) {
      // A separate 3D card keys on a grey no other entry comes near.
      for (int v = 5; v <= 250; ++v) {
        bool near = false;
        for (int i = 0; i < count && !near; ++i) {
          const std::uint32_t c = bitmap->palette[i];
          near = std::abs(int((c >> 16) & 0xFF) - v) < 5 && std::abs(int((c >> 8) & 0xFF) - v) < 5 &&
                 std::abs(int(c & 0xFF) - v) < 5;
        }
        if (!near) {
          const std::uint32_t grey = 0xFF000000u | std::uint32_t(v) << 16 | std::uint32_t(v) << 8 | std::uint32_t(v);
          palette[key] = grey;
          bitmap->palette[key] = grey;
          break;
        }
      }
    }
    // On a palette surface the key is the index of the entry, not its colour.
    if (key >= 0) surface.setColorKey(static_cast<std::uint32_t>(key));
    else surface.clearColorKey();
    return;
  }
  // Cyan packed for each format: full green and blue are 0x07FF with six green bits and 0x03FF
  // with five.
  if (format == PixelFormat::RGB565) surface.setColorKey(0x07FF);
  else if (format == PixelFormat::RGB555) surface.setColorKey(0x03FF);
  else surface.clearColorKey();
}

int Texture::copyBitmap(Surface& surface, const BmpImage& bitmap, bool shrink) {
  surface.restore();
  if (!shrink) {
    drawBitmap(surface, bitmap);
  } else {
    // Shrinking goes through a full-size surface of the same format, palette and key, so that the
    // blit only has to scale and not convert.
    std::unique_ptr<Surface> full = Surface::create(bitmap.width, bitmap.height, surface.format(), false);
    if (!full) return 0;
    full->palette() = surface.palette();
    if (surface.colorKey()) full->setColorKey(*surface.colorKey());
    drawBitmap(*full, bitmap);
    const SurfaceResult r = surface.blit(nullptr, *full, nullptr);
    // Where the blit cannot scale, sysBlt takes every second pixel of every second row instead.
    if (r == SurfaceResult::Unsupported) {
      sysBlt(surface, 0, 0, 2, *full, Rect{0, 0, surface.width() * 2, surface.height() * 2});
    } else if (r != SurfaceResult::Ok) {
      KOV_REPORT_DD(r);
      return 0;
    }
  }
  TextureModuleState& t = textureState();
  t.textureMemory += static_cast<long>(bitmap.width) * bitmap.height * 2;
  if (t.format1555 >= 0 && t.current.description.format == PixelFormat::ARGB1555 &&
      surface.format() == PixelFormat::ARGB1555) {
    // Once switched to 1555 the key is the alpha bit: cyan becomes transparent.
    for (int y = 0; y < surface.height(); ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(surface.row(y));
      // The comparison has to come before the alpha bit is set, since the key is stored with that
      // bit clear. 0x03FF becomes 0, while a red of 0x7C00 becomes 0xFC00 and is opaque.
      for (int x = 0; x < surface.width(); ++x) row[x] = row[x] == 0x03FF ? 0 : static_cast<std::uint16_t>(row[x] | 0x8000);
    }
  }
  return 1;
}

// Returns a system-memory surface, or null after a trace. file is changed when a .tga or .pal has
// to fall back to the .bmp of the same name, and hasAlpha tells which kind was really loaded.
// width and height give the size in the file, which is larger than the surface when textures are
// shrunk.
std::shared_ptr<Surface> Texture::loadImageSurface(std::string& file, int& width, int& height, int& hasAlpha) {
  hasAlpha = 0;
  if (file.empty()) {
    traceMessage("You must specify file name");
    return nullptr;
  }
  if (file.find('.') == std::string::npos) {
    traceFormat("FileName %s has no extension.", file.c_str());
    return nullptr;
  }
  std::string ext = lowerExtension(file);
  if (ext != ".bmp" && ext != ".tga" && ext != ".pal") {
    traceFormat("Can't deal with extension %s at file %s", ext.c_str(), file.c_str());
    return nullptr;
  }
  TextureModuleState& t = textureState();
  if (ext != ".bmp") {
    hasAlpha = 1;
    if (!alphaUsable()) {
      traceFormat("Can't use alpha channel - file %s changing to BMP extension", file.c_str());
      replaceExtension(file, ".bmp");
      ext = ".bmp";
      hasAlpha = 0;
    }
  }
  std::optional<BmpImage> bitmap;
  if (ext == ".bmp") {
    bitmap = kov::platform::readBmp(resolved(file));
    if (!bitmap || bitmap->bitsPerPixel != 8) {
      traceMessage("BMP file is not 8-bit palettized.");
      return nullptr;
    }
    width = bitmap->width;
    height = bitmap->height;
  } else {
    // Only the size is read here, because the surface must exist before the pixels can be read
    // into it.
    const int ok = ext == ".tga" ? TextureTGA::probeTga(resolved(file), width, height)
                                 : TextureTGA::probePal(resolved(file), width, height);
    if (!ok || width < 1 || height < 1) {
      traceFormat("Failed to read header %s", file.c_str());
      return nullptr;
    }
  }
  int w = width, h = height;
  // A side of 1 stays 1, as createSurface refuses 0.
  if (t.shrink) w = std::max(w / 2, 1), h = std::max(h / 2, 1);
  // Alpha images go to 4444, which alphaUsable has already checked; the others use the default,
  // which may be a palette format or 1555.
  std::shared_ptr<Surface> surface = createSurface(w, h, true, hasAlpha ? t.format4444 : t.defaultFormat);
  if (!surface) {
    traceMessage("Failed to create surface for texture");
    return nullptr;
  }
  if (bitmap) {
    setColourKey(*surface, &*bitmap);
    if (!copyBitmap(*surface, *bitmap, t.shrink != 0)) return nullptr;
  } else {
    const int ok = ext == ".tga" ? TextureTGA::readTga(resolved(file), *surface)
                                 : TextureTGA::readPal(resolved(file), *surface);
    if (!ok) {
      traceFormat("Failed to read animation file %s", file.c_str());
      return nullptr;
    }
    if (ext == ".tga") t.textureMemory += static_cast<long>(w) * h * 2;
  }
  return surface;
}

// Returns 0 in every case; success shows only in a handle other than 0. A texture already loaded
// just gains a user and the file is not read again, so each successful call needs its own release.
int Texture::loadTexture(std::string& name, std::uint32_t& handle) {
  handle = 0;
  TextureModuleState& t = textureState();
  if (const std::uint32_t found = findByName(name)) {
    findRecord(found)->users++;
    handle = found;
    return 0;
  }
  const std::string ext = lowerExtension(name);
  if (ext != ".bmp" && ext != ".tga") {
    traceFormat("Can't deal with extension %s at file %s", ext.c_str(), name.c_str());
    return 0;
  }
  if (ext == ".tga") {
    std::string pal = name;
    replaceExtension(pal, ".pal");
    int w = 0, h = 0;
    // A .pal file beside the .tga is preferred, and name is changed for the caller too. The record
    // is then filed under the .pal name, so a second request for tree.tga misses the first lookup
    // and is found by the one below.
    if (TextureTGA::probePal(resolved(t.folder + pal), w, h)) name = pal;
    if (const std::uint32_t found = findByName(name)) {
      findRecord(found)->users++;
      handle = found;
      return 0;
    }
  }
  // loadImageSurface may change the extension in this copy, while the record keeps the requested
  // name, so the next request for that name still finds it.
  std::string file = t.folder + name;
  int width = 0, height = 0, hasAlpha = 0;
  std::shared_ptr<Surface> image = loadImageSurface(file, width, height, hasAlpha);
  if (!image) return 0;
  std::shared_ptr<Surface> texture = copyOfSurface(*image, true);
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  if (!texture || !device) {
    KOV_REPORT_D3D(kov::platform::device3d::Result::NoDevice);
    return 0;
  }
  kov::platform::device3d::Handle immediate = 0;
  const kov::platform::device3d::Result r = device->createTexture(texture, immediate);
  if (!KOV_D3D_OK(r)) return 0;
  auto record = std::make_unique<TextureRecord>();
  record->name = name;
  // Counts up from above 0x10000, out of reach of the ids up to 32767 that freeRandomHandle draws.
  record->handle = kFirstLoadHandle + ++t.lastLoadHandle;
  record->surface = std::move(texture);
  record->immediate = immediate;
  record->transparency = hasAlpha;
  record->users = 1;
  // Remembers the device handle of the first texture without alpha, not the record's handle.
  if (!hasAlpha && !t.firstNonAlphaHandle) t.firstNonAlphaHandle = immediate;
  handle = record->handle;
  t.records.push_front(std::move(record));
  return 0;
}

// Files a texture that the caller has already created, with one user. On a return of 0 nothing is
// stored and the device texture still belongs to the caller; after 1 it is given back through
// releaseByImmediateHandle. Empty names never count as duplicates, because findByName does not
// match them.
int Texture::registerTexture(std::uint32_t handle, const std::string& name, std::shared_ptr<Surface> surface,
                             kov::platform::device3d::Handle immediate, int transparency) {
  TextureModuleState& t = textureState();
  if (!handle || handleTaken(handle)) return 0;
  if (findByName(name)) {
    traceFormat("Texture %s is already in list", name.c_str());
    return 0;
  }
  auto record = std::make_unique<TextureRecord>();
  record->name = name;
  record->handle = handle;
  record->surface = std::move(surface);
  record->immediate = immediate;
  record->transparency = transparency;
  record->users = 1;
  if (!transparency && !t.firstNonAlphaHandle) t.firstNonAlphaHandle = immediate;
  t.records.push_front(std::move(record));
  return 1;
}

bool Texture::handleTaken(std::uint32_t handle) { return findRecord(handle) != nullptr; }

// Draws ids from 1 to 32767 and gives up with 0 after 131068 tries. The id is not reserved, so it
// must be registered before another is drawn, or both calls could return the same one.
std::uint32_t Texture::freeRandomHandle() {
  for (int tries = 0; tries < 4 * 32767; ++tries) {
    const auto id = static_cast<std::uint32_t>(kov::platform::randomNext() % 32767 + 1);
    if (!handleTaken(id)) return id;
  }
  return 0;
}

std::uint32_t Texture::findByName(const std::string& name) {
  if (name.empty()) return 0;
  for (auto& r : textureState().records)
    if (r->immediate && r->name == name) return r->handle;
  return 0;
}

void Texture::addUser(const std::string& name) {
  // An unknown name gives handle 0, for which findRecord returns null, so nothing happens.
  if (TextureRecord* r = findRecord(findByName(name))) r->users++;
}

void Texture::releaseByImmediateHandle(kov::platform::device3d::Handle immediate) {
  if (!immediate) return;
  for (auto& r : textureState().records) {
    if (r->immediate != immediate) continue;
    // While other users remain, only the count drops; the texture goes with the last of them.
    if (--r->users > 0) return;
    r->users = 0;
    r->name.clear();
    if (kov::platform::device3d::Device3D* device = deviceState().device.get()) {
      device->releaseTexture(immediate);
      // The device may still have this texture or its material selected, so both are set to none.
      device->setRenderState(kov::platform::device3d::RenderState::TextureHandle, 0);
      device->setLightState(kov::platform::device3d::LightState::Material, std::uint32_t{0});
    }
    // The record is emptied but stays in the list until the last Texture object goes. Clearing its
    // handle and name lets both be used again.
    r->surface.reset();
    r->immediate = 0;
    r->handle = 0;
    // The plain texture must not outlive its texture: the next one registered takes over.
    if (textureState().firstNonAlphaHandle == immediate) textureState().firstNonAlphaHandle = 0;
    // The two states above were set past the cache, so what it remembers no longer matches the
    // device.
    renderStateCache().forgetTextureAndMaterial();
    return;
  }
}

// Gives 0 for an unknown or released handle, which callers can treat as no texture.
kov::platform::device3d::Handle Texture::immediateHandleOf(std::uint32_t handle) {
  const TextureRecord* r = findRecord(handle);
  return r ? r->immediate : 0;
}

int Texture::transparencyOf(std::uint32_t handle) {
  const TextureRecord* r = findRecord(handle);
  return r ? r->transparency : 0;
}

int Texture::flagWordOf(std::uint32_t handle) {
  const TextureRecord* r = findRecord(handle);
  return r ? r->flagWord : 0;
}

// The record still belongs to the list, so the pointer must not be deleted or kept beyond the last
// Texture object.
const TextureRecord* Texture::recordOf(std::uint32_t handle) { return findRecord(handle); }

std::shared_ptr<Surface> copyOfSurface(const Surface& picture, bool videoMemory) {
  std::shared_ptr<Surface> copy = Surface::create(picture.width(), picture.height(), picture.format(), videoMemory);
  if (!copy) return nullptr;
  const int bytes = picture.width() * kov::platform::bytesPerPixel(picture.format());
  // Copies row by row because the two surfaces may have different pitches; only the pixels of a
  // row are copied, not its padding.
  for (int y = 0; y < picture.height(); ++y) std::memcpy(copy->row(y), picture.row(y), static_cast<std::size_t>(bytes));
  copy->palette() = picture.palette();
  if (picture.colorKey()) copy->setColorKey(*picture.colorKey());
  return copy;
}

// Copies every step-th pixel of every step-th row, without scaling or converting. With step 2 a 64
// by 64 source rectangle fills 32 by 32 pixels, and the one at (3, 1) comes from (6, 2) within the
// rectangle. It returns 0 whether or not it copied; a refusal shows only in the trace.
int sysBlt(Surface& destination, int x, int y, int step, Surface& source, const Rect& sourceRect) {
  LockedRect to, from;
  if (destination.lock(nullptr, &to) != SurfaceResult::Ok) {
    traceMessage("Lock error for sysBlt");
    return 0;
  }
  if (source.lock(nullptr, &from) != SurfaceResult::Ok) {
    // The destination is already locked here and has to be unlocked before leaving.
    destination.unlock();
    traceMessage("Lock error for sysBlt");
    return 0;
  }
  // Every refusal after both locks leaves through here, so neither surface stays locked.
  auto finish = [&](const char* problem) {
    if (problem) traceMessage(problem);
    source.unlock();
    destination.unlock();
    return 0;
  };
  const int depth = destination.bitsPerPixel();
  if ((depth != 8 && depth != 16) || (source.bitsPerPixel() != 8 && source.bitsPerPixel() != 16))
    return finish("Depth must be 8 or 16 for sysBlt");
  if (depth != source.bitsPerPixel()) return finish("Depth must be the same for sysBlt");
  const int bpp = depth / 8;
  // Rows are walked by their real pitch; a pitch shorter than a row is refused.
  if (to.pitch < destination.width() * bpp || from.pitch < source.width() * bpp)
    return finish("Pitch is wrong for sysBlt");
  // Must come before the divisions below, which a step of 0 would break.
  if (step < 1) return finish("Out Of Surface Limits for sysBlt");
  const int columns = sourceRect.width() / step, rows = sourceRect.height() / step;
  // Checks both rectangles in full before the first pixel is written, since the loop computes raw
  // addresses with no checks of its own.
  if (sourceRect.left < 0 || sourceRect.top < 0 || sourceRect.right > source.width() ||
      sourceRect.bottom > source.height() || columns < 0 || rows < 0 || x < 0 || y < 0 ||
      x + columns > destination.width() || y + rows > destination.height())
    return finish("Out Of Surface Limits for sysBlt");
  for (int j = 0; j < rows; ++j) {
    const std::uint8_t* in = from.bits + static_cast<std::ptrdiff_t>(sourceRect.top + j * step) * from.pitch;
    std::uint8_t* out = to.bits + static_cast<std::ptrdiff_t>(y + j) * to.pitch;
    for (int i = 0; i < columns; ++i)
      std::memcpy(out + (x + i) * bpp, in + (sourceRect.left + i * step) * bpp, static_cast<std::size_t>(bpp));
  }
  source.unlock();
  destination.unlock();
  return 0;
}
