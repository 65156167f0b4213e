// Pictures of the back buffer for headless runs (--shot) and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Renderer;

// Writes RGB pixels, top row first, as an 8-bit PNG file; false on any failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// Reads the back buffer and writes it as PNG.
bool writeBackBufferPng(const Renderer& renderer, const std::string& path);
