#pragma once
// Which downloads the program takes over: file-type lists (`auto_types`) and site lists
// (`excluded_sites`, `video_panel_sites`), each one white-space separated text compared without
// regard to ASCII case. Shared by the windowed program and the native-messaging host. Pure.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace capture {

// The built-in type list (the `auto_types` default): 291 entries.
inline constexpr std::string_view DEFAULT_TYPES =
    "00* 3DM 3DS 3GP 3MF 7Z AAB AAC ABC ACE AFDESIGN AFPHOTO AI AIF AIFF APE APK APKM APKS APPIMAGE APPX "
    "APPXBUNDLE ARJ ARROW ARW ASF AU AVI AVRO AZW AZW3 BAK BAM BIN BLEND BZ BZ2 C4D CAB CAF CBR CBZ CCD CHD "
    "CKPT CPIO CR2 CR3 CRAM CSO DAE DAT DCM DDS DEB DFF DIVX DJVU DMG DNG DOC DOCX DSF DWG DXF EPS EPUB EXE "
    "EXR F3D F4V FASTA FASTQ FB2 FBX FEATHER FIG FITS FLAC FLATPAK FQ GCODE GCZ GEM GGML GGUF GLB GLTF GPKG "
    "GRIB GRIB2 GZ GZIP H5 HDF5 HDR IGES IGS IMG INDD IPA ISO ISZ JAR JOBLIB JSONL KERAS KRA LAS LAZ "
    "LLAMAFILE LWO LZ LZ4 LZH LZMA M2T M2TS M2V M4A M4B M4V MA MAT MAX MB MBTILES MDF MDS MID MIDI MKA MKV "
    "MLMODEL MOBI MOV MP3 MP4 MPA MPE MPEG MPG MSI MSIX MSIXBUNDLE MSP MSU MTS MXF NC NDJSON NEF NEMO NII "
    "NPY NPZ NRG NSP NSZ NUPKG OBJ ODP ODS ODT OGG OGM OGV ONNX OPUS ORC ORF OTF OVA OVF PAK PARQUET PB PBF "
    "PDF PICKLE PK3 PK4 PKG PKL PLJ PLY POTX PPS PPSX PPT PPTX PSB PSD PT PTH QCOW QCOW2 QT R0* R1* R2* R3* "
    "R4* R5* R6* R7* R8* R9* RA RAF RAR RDS RM RMVB RPM RTF RUN RVZ RW2 SAFETENSORS SEA SF2 SFZ SHP SIT SITX "
    "SKETCH SKP SLDASM SLDPRT SNAP SQLITE SQLITE3 STEP STL STP TAR TBZ TBZ2 TFLITE TGA TGZ TIF TIFF TLZ "
    "TORRENT TTA TTC TTF TXZ TZST UNITYPACKAGE USD USDA USDC USDZ VDB VDI VHD VHDX VMDK VOB VPK VSIX WAV "
    "WBFS WEBM WHL WIM WMA WMV WRL WTV WUA WV X3D XAPK XCF XCI XLS XLSB XLSM XLSX XZ Z Z0* ZIP ZIPX ZPR ZST "
    "ZTL";
// The built-in `excluded_sites` list (six hosts, 131 characters): system update servers and a
// site seal, left to the browser.
inline constexpr std::string_view DEFAULT_EXCLUDED_SITES =
    "*.windowsupdate.com *.update.microsoft.com *.delivery.mp.microsoft.com seal.digicert.com "
    "officecdn.microsoft.com ocsp.usertrust.com";
// Three earlier defaults, oldest first; a stored list equal to one is upgraded to DEFAULT_TYPES.
extern const std::array<std::string_view, 3> EARLIER_DEFAULT_TYPES;

// The file type is the text after the last dot; an entry ending in `*` is a prefix.
bool type_matches(std::string_view list, std::string_view file_name);
// `host` in lower case; the entry may carry a scheme, a path and a leading `*.` (domain entry).
bool host_matches_site(std::string_view host, std::string_view entry);
// The narrower test for copied links: `*` alone is ignored, and types that are defaults only
// since the third earlier list are refused.
bool clipboard_type_matches(std::string_view list, std::string_view file_name);
// DEFAULT_TYPES when `stored` holds the same entries as an earlier default (any order and case).
std::optional<std::string> upgrade_type_list(std::string_view stored);
// `list` with `host` appended, unless the host is malformed or the list already covers it.
std::string add_site(std::string_view list, std::string_view host);

}  // namespace capture
