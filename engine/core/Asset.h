// Base of everything loaded from the assets folder (materials, templates, audio clips...).
// An asset is loaded once per run and shared; fields hold it as std::shared_ptr<Kind>.
#pragma once
#include <string>

namespace eng {

class Asset {
public:
    virtual ~Asset() = default;
    // Path as templates write it, without the '@': "materials/Car03Body".
    const std::string& AssetPath() const { return assetPath; }
    void SetAssetPath(std::string p) { assetPath = std::move(p); }

private:
    std::string assetPath;
};

}  // namespace eng
