// The host catalogue: every host routine and variable Morvane reaches, one row
// each. Included several times with different definitions of the row macros
// (X-macro); nothing else in the tree names a host address by value.
//
//   MRVN_THUNK(name, module, value 1.0.13.60, value 1.0.13.64, type)
//   MRVN_CELL (name, module, value 1.0.13.60, value 1.0.13.64, type)
//
// module: the resolver's module (ResolverModule). value: a negative value -N is
// export ordinal N, any other value an offset from the module's base; 0 in the
// 1.0.13.64 column means the build has no known address for it.
// type: UNTYPED, or TYPED(C++ type) once a caller needs it typed: for a thunk
// the host routine's function type, calling convention included (see
// CallingConventions.h); for a cell the type of the host object it points at.
// Thunks are the routines own code calls directly; cells are bound once at load
// and read (variables, tables, and routines called through a bridge).
// No include guard: included on purpose more than once.

// clang-format off
// D2CLIENT
MRVN_THUNK(D2CLIENT_GetUnitX,                       D2CLIENT,    0x1630,   0x1210,   UNTYPED)
MRVN_THUNK(D2CLIENT_GetUnitY,                       D2CLIENT,    0x1660,   0x1240,   UNTYPED)
MRVN_THUNK(D2CLIENT_ControlsScrollRows,             D2CLIENT,    0x11360,  0,        TYPED(void MRVN_STDCALL(int32_t rows)))   // moves the view by rows; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_ControlsScrollBy,               D2CLIENT,    0x117C0,  0,        TYPED(void MRVN_STDCALL(int32_t rows)))   // moves the selection one row and the view with it; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_GetHoveredItem,                 D2CLIENT,    0x16020,  0x144A0,  TYPED(Unit* MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_StartMouseAction,               D2CLIENT,    0x1BF20,  0,        TYPED(void MRVN_STDCALL(int32_t* state, int32_t kind, int32_t x, int32_t y, int32_t flags)))   // starts the mouse action of the state record; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_WriteSkillDescLine,             D2CLIENT,    0x2D3C0,  0,        TYPED(int32_t MRVN_FASTCALL(const char16_t* first, const char16_t* second, void* out1, void* out2, void* out3, int32_t type, int32_t one)))   // fastcall: not confirmed against the host
MRVN_THUNK(D2CLIENT_GetSkillDescDamage,             D2CLIENT,    0x33240,  0,        TYPED(int32_t MRVN_FASTCALL(Unit* unit, int32_t* minimum, int32_t* maximum, int32_t* type, int32_t percent, int32_t zero, uint32_t column, int32_t sourceWeight, int32_t zero2)))   // fastcall, the range and type written through the three: not confirmed against the host
MRVN_THUNK(D2CLIENT_GetMenuNpc,                     D2CLIENT,    0x46150,  0x790D0,  TYPED(Unit* MRVN_STDCALL()))   // the NPC whose menu is open, null for none; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_InitMenuPage,                   D2CLIENT,    0x63E90,  0,        TYPED(void MRVN_STDCALL(MenuPage* page, MenuItem* entries)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_PrintGameMessage,               D2CLIENT,    0x7D850,  0x75EB0,  TYPED(void MRVN_FASTCALL(const char16_t* text, int colour)))
MRVN_THUNK(D2CLIENT_GetPlayerUnit,                  D2CLIENT,    0xA4D60,  0x613C0,  TYPED(Unit* MRVN_STDCALL()))
MRVN_THUNK(D2CLIENT_CreateClientMissile,            D2CLIENT,    0xB30F0,  0,        TYPED(Unit* MRVN_FASTCALL(MissileCreateRecord* request))) // not confirmed against the host: fastcall, the record alone
// mode 0 opens, 1 closes; the convention is not confirmed against the host.
MRVN_THUNK(D2CLIENT_SetUiState,                     D2CLIENT,    0xC2790,  0x1C190,  TYPED(void MRVN_FASTCALL(int32_t state, int32_t mode, int32_t unused)))
MRVN_THUNK(D2CLIENT_Off11240,                       D2CLIENT,    0x11240,  0,        TYPED(int32_t MRVN_STDCALL()))   // the Controls list's number of scroll steps; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off114F0,                       D2CLIENT,    0x114F0,  0,        TYPED(void MRVN_STDCALL(int32_t)))   // ends key capture; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off12EB0,                       D2CLIENT,    0x12EB0,  0,        TYPED(void MRVN_STDCALL()))   // starts key capture; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off14660,                       D2CLIENT,    0x14660,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off265E0,                       D2CLIENT,    0x265E0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off2B680,                       D2CLIENT,    0x2B680,  0,        TYPED(Unit* MRVN_FASTCALL(Unit* unit)))   // the unit's target when none is stored, or null; fastcall not confirmed against the host
MRVN_THUNK(D2CLIENT_Off2F980,                       D2CLIENT,    0x2F980,  0,        TYPED(void MRVN_FASTCALL(Unit* unit, int32_t* minimum, int32_t* maximum, int32_t type)))   // adjusts the range in place; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off2FB50,                       D2CLIENT,    0x2FB50,  0,        TYPED(int32_t MRVN_FASTCALL()))   // a percentage bonus; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off30E30,                       D2CLIENT,    0x30E30,  0,        TYPED(void MRVN_FASTCALL(Unit* unit, int32_t* minimum, int32_t* maximum, int32_t type, uint32_t column)))   // adjusts the range in place; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off37740,                       D2CLIENT,    0x37740,  0,        TYPED(uint32_t MRVN_STDCALL()))   // draws host art that the altar window covers; no values, convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off39C20,                       D2CLIENT,    0x39C20,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39C30,                       D2CLIENT,    0x39C30,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39C50,                       D2CLIENT,    0x39C50,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39C60,                       D2CLIENT,    0x39C60,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39C80,                       D2CLIENT,    0x39C80,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39CA0,                       D2CLIENT,    0x39CA0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39CC0,                       D2CLIENT,    0x39CC0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39CE0,                       D2CLIENT,    0x39CE0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39D00,                       D2CLIENT,    0x39D00,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39D20,                       D2CLIENT,    0x39D20,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39D40,                       D2CLIENT,    0x39D40,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39D60,                       D2CLIENT,    0x39D60,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39D80,                       D2CLIENT,    0x39D80,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39DC0,                       D2CLIENT,    0x39DC0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39DF0,                       D2CLIENT,    0x39DF0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off39E20,                       D2CLIENT,    0x39E20,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3A690,                       D2CLIENT,    0x3A690,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3A8C0,                       D2CLIENT,    0x3A8C0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3A8E0,                       D2CLIENT,    0x3A8E0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3A900,                       D2CLIENT,    0x3A900,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3A9F0,                       D2CLIENT,    0x3A9F0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AA30,                       D2CLIENT,    0x3AA30,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AA70,                       D2CLIENT,    0x3AA70,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AAB0,                       D2CLIENT,    0x3AAB0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AAF0,                       D2CLIENT,    0x3AAF0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AB30,                       D2CLIENT,    0x3AB30,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AB70,                       D2CLIENT,    0x3AB70,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3ABB0,                       D2CLIENT,    0x3ABB0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3ABF0,                       D2CLIENT,    0x3ABF0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AC30,                       D2CLIENT,    0x3AC30,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AC70,                       D2CLIENT,    0x3AC70,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3ACB0,                       D2CLIENT,    0x3ACB0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3ACF0,                       D2CLIENT,    0x3ACF0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AD30,                       D2CLIENT,    0x3AD30,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AD70,                       D2CLIENT,    0x3AD70,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3ADB0,                       D2CLIENT,    0x3ADB0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3ADF0,                       D2CLIENT,    0x3ADF0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AE40,                       D2CLIENT,    0x3AE40,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AEA0,                       D2CLIENT,    0x3AEA0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3AEE0,                       D2CLIENT,    0x3AEE0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3B230,                       D2CLIENT,    0x3B230,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3B300,                       D2CLIENT,    0x3B300,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3B470,                       D2CLIENT,    0x3B470,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3B5B0,                       D2CLIENT,    0x3B5B0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3B8B0,                       D2CLIENT,    0x3B8B0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3BA70,                       D2CLIENT,    0x3BA70,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3BC10,                       D2CLIENT,    0x3BC10,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3BEB0,                       D2CLIENT,    0x3BEB0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3BFC0,                       D2CLIENT,    0x3BFC0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C2A0,                       D2CLIENT,    0x3C2A0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C5B0,                       D2CLIENT,    0x3C5B0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C8C0,                       D2CLIENT,    0x3C8C0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C8E0,                       D2CLIENT,    0x3C8E0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C920,                       D2CLIENT,    0x3C920,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C960,                       D2CLIENT,    0x3C960,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off3C9A0,                       D2CLIENT,    0x3C9A0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off415A0,                       D2CLIENT,    0x415A0,  0,        TYPED(ClientSkillFunction)) // the host's entry 83 of the client skill do table
MRVN_THUNK(D2CLIENT_Off42090,                       D2CLIENT,    0x42090,  0,        TYPED(int32_t MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off420E0,                       D2CLIENT,    0x420E0,  0,        TYPED(int32_t MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off42880,                       D2CLIENT,    0x42880,  0,        TYPED(void MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off429C0,                       D2CLIENT,    0x429C0,  0,        TYPED(void MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off45980,                       D2CLIENT,    0x45980,  0,        TYPED(int32_t MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off48B20,                       D2CLIENT,    0x48B20,  0,        TYPED(void MRVN_STDCALL()))   // reached only through a jump stub that hands the caller's values on; values and convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off50E70,                       D2CLIENT,    0x50E70,  0,        TYPED(void MRVN_STDCALL()))   // the host's bottom-panel drawing; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off51A80,                       D2CLIENT,    0x51A80,  0x17280,  TYPED(Unit* MRVN_STDCALL()))   // the unit under the mouse, null for none; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off52D90,                       D2CLIENT,    0x52D90,  0,        TYPED(uint32_t MRVN_STDCALL()))   // called once per drawn frame; its result is handed back to its caller; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off5C3D0,                       D2CLIENT,    0x5C3D0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off5D650,                       D2CLIENT,    0x5D650,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off5D6C0,                       D2CLIENT,    0x5D6C0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off5D7A0,                       D2CLIENT,    0x5D7A0,  0,        TYPED(uint32_t MRVN_STDCALL(void* request)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off5F090,                       D2CLIENT,    0x5F090,  0,        TYPED(void MRVN_STDCALL()))   // not confirmed against the host
MRVN_THUNK(D2CLIENT_Off5FB50,                       D2CLIENT,    0x5FB50,  0,        TYPED(void MRVN_STDCALL()))
MRVN_THUNK(D2CLIENT_Off608D0,                       D2CLIENT,    0x608D0,  0,        TYPED(void MRVN_STDCALL(int32_t value)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off61D00,                       D2CLIENT,    0x61D00,  0,        TYPED(uint32_t MRVN_STDCALL(uint32_t a, uint32_t b)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off62680,                       D2CLIENT,    0x62680,  0,        TYPED(uint32_t MRVN_STDCALL()))   // draws host art that the altar window covers; no values, convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off633B0,                       D2CLIENT,    0x633B0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off633E0,                       D2CLIENT,    0x633E0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63410,                       D2CLIENT,    0x63410,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63420,                       D2CLIENT,    0x63420,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63430,                       D2CLIENT,    0x63430,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63460,                       D2CLIENT,    0x63460,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63470,                       D2CLIENT,    0x63470,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off634A0,                       D2CLIENT,    0x634A0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63520,                       D2CLIENT,    0x63520,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off63580,                       D2CLIENT,    0x63580,  0,        TYPED(MenuEntryHandler))   // the BlendShadow load handler; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off635B0,                       D2CLIENT,    0x635B0,  0,        TYPED(MenuEntryHandler))   // the BlendShadow change handler; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off63610,                       D2CLIENT,    0x63610,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64110,                       D2CLIENT,    0x64110,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64150,                       D2CLIENT,    0x64150,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64250,                       D2CLIENT,    0x64250,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off642E0,                       D2CLIENT,    0x642E0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64310,                       D2CLIENT,    0x64310,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64330,                       D2CLIENT,    0x64330,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64350,                       D2CLIENT,    0x64350,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64370,                       D2CLIENT,    0x64370,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off643A0,                       D2CLIENT,    0x643A0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off643E0,                       D2CLIENT,    0x643E0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64400,                       D2CLIENT,    0x64400,  0,        TYPED(MenuEntryHandler))   // the Music load handler; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off64420,                       D2CLIENT,    0x64420,  0,        TYPED(MenuEntryHandler))   // the Music change handler; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off64440,                       D2CLIENT,    0x64440,  0,        TYPED(MenuEntryHandler))   // the Sound load handler; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off64460,                       D2CLIENT,    0x64460,  0,        TYPED(MenuEntryHandler))   // the Sound change handler; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off64810,                       D2CLIENT,    0x64810,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64890,                       D2CLIENT,    0x64890,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64910,                       D2CLIENT,    0x64910,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64960,                       D2CLIENT,    0x64960,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off64B30,                       D2CLIENT,    0x64B30,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off656B0,                       D2CLIENT,    0x656B0,  0,        TYPED(void MRVN_STDCALL(int32_t value)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off65C70,                       D2CLIENT,    0x65C70,  0,        TYPED(MenuEntryHandler))   // menu button: the Controls screen; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off65DF0,                       D2CLIENT,    0x65DF0,  0,        TYPED(MenuEntryHandler))   // menu button: back to the game; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off65E00,                       D2CLIENT,    0x65E00,  0,        TYPED(MenuEntryHandler))   // menu button: leave the game; not confirmed against the host
MRVN_THUNK(D2CLIENT_Off6AEE0,                       D2CLIENT,    0x6AEE0,  0,        TYPED(void MRVN_STDCALL(Unit* item, int32_t a, int32_t b, int32_t x, int32_t y, int32_t c)))   // drawn over an item's picture at its centre; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off7A5D0,                       D2CLIENT,    0x7A5D0,  0,        TYPED(void MRVN_STDCALL()))   // reached only through a jump stub that hands the caller's values on; values and convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off7E840,                       D2CLIENT,    0x7E840,  0,        TYPED(void MRVN_STDCALL(void* message)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off8AFD0,                       D2CLIENT,    0x8AFD0,  0,        TYPED(int32_t MRVN_STDCALL(uint32_t a, uint32_t b)))   // the screen shake; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off8BBF0,                       D2CLIENT,    0x8BBF0,  0,        UNTYPED)
MRVN_THUNK(D2CLIENT_Off8CB90,                       D2CLIENT,    0x8CB90,  0x94370,  TYPED(void MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off8CFB0,                       D2CLIENT,    0x8CFB0,  0,        TYPED(void MRVN_STDCALL(uint32_t value)))   // draws the belt's extra rows among others; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off90F60,                       D2CLIENT,    0x90F60,  0,        TYPED(void MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off9F460,                       D2CLIENT,    0x9F460,  0,        TYPED(uint32_t MRVN_STDCALL()))   // draws the object panel from D2CLIENT_Off11BC10; no values, convention not confirmed against the host
MRVN_THUNK(D2CLIENT_Off9F7B0,                       D2CLIENT,    0x9F7B0,  0,        TYPED(void MRVN_STDCALL(int32_t x, int32_t y)))   // a click in the object panel; convention not confirmed against the host
MRVN_THUNK(D2CLIENT_OffA0320,                       D2CLIENT,    0xA0320,  0,        TYPED(void MRVN_STDCALL(void* record)))   // the object panel's click handler (a window-message record); convention not confirmed against the host
MRVN_THUNK(D2CLIENT_OffA1860,                       D2CLIENT,    0xA1860,  0,        TYPED(int32_t MRVN_STDCALL(Unit* source, int32_t x, int32_t y, int32_t radius, int32_t filter, AreaCallback* callback, void* context, int32_t last))) // the client's radius walk; not confirmed against the host: stdcall, its callback's convention and record as the server's area sweeps
MRVN_THUNK(D2CLIENT_OffA68E0,                       D2CLIENT,    0xA68E0,  0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, uint32_t a, uint32_t b, uint32_t c)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_OffABF50,                       D2CLIENT,    0xABF50,  0,        TYPED(void MRVN_FASTCALL(const uint8_t* message)))
MRVN_THUNK(D2CLIENT_OffAC800,                       D2CLIENT,    0xAC800,  0,        TYPED(void MRVN_FASTCALL(const uint8_t* message)))
MRVN_THUNK(D2CLIENT_OffADD30,                       D2CLIENT,    0xADD30,  0,        TYPED(void MRVN_FASTCALL(const uint8_t* message)))
MRVN_THUNK(D2CLIENT_OffAE080,                       D2CLIENT,    0xAE080,  0,        TYPED(void MRVN_FASTCALL(const uint8_t* message)))
MRVN_THUNK(D2CLIENT_OffB17C0,                       D2CLIENT,    0xB17C0,  0,        TYPED(int32_t MRVN_FASTCALL(Unit* missile))) // the host's default client missile do; not confirmed against the host: the do table's convention
MRVN_THUNK(D2CLIENT_OffB91C0,                       D2CLIENT,    0xB91C0,  0,        TYPED(int32_t MRVN_FASTCALL(Unit* missile))) // not confirmed against the host: the do table's convention
MRVN_THUNK(D2CLIENT_OffBE350,                       D2CLIENT,    0xBE350,  0,        TYPED(int32_t MRVN_STDCALL(int32_t a, int32_t b)))   // convention not confirmed against the host
MRVN_THUNK(D2CLIENT_OffBE860,                       D2CLIENT,    0xBE860,  0,        TYPED(void MRVN_STDCALL()))   // not confirmed against the host
MRVN_CELL (D2CLIENT_DrawTile,                       D2CLIENT,    0x13CE0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_SendPacket,                     D2CLIENT,    0x143E0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_SubmitChatMessage,              D2CLIENT,    0x147A0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_LoadUiImage,                    D2CLIENT,    0x2B420,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_WriteSkillDescDamage,           D2CLIENT,    0x2F0A0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_RemoveMessageHandlers,          D2CLIENT,    0x3CC60,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_InstallMessageHandlers,         D2CLIENT,    0x3CCC0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetSkillMissileId,              D2CLIENT,    0x40550,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_NpcMenuHireHandler,             D2CLIENT,    0x49440,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_NpcMenuGambleHandler,           D2CLIENT,    0x4ABE0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_FreeMenuPage,                   D2CLIENT,    0x63270,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OptionsMenuEntryAtY,            D2CLIENT,    0x64080,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_ActivateOptionsMenuEntry,       D2CLIENT,    0x65180,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetItemImageRecord,             D2CLIENT,    0x6E2C0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_PlaySound,                      D2CLIENT,    0x88A70,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetSkillTargetPosition,         D2CLIENT,    0xA1340,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_CreateMissileToTarget,          D2CLIENT,    0xA15C0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_AddNpcMenuEntry,                D2CLIENT,    0xA36F0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_FindUnitInHashTable,            D2CLIENT,    0xA4E20,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetMissileOwner,                D2CLIENT,    0xA60D0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetLevelName,                   D2CLIENT,    0xBE240,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetUiState,                     D2CLIENT,    0xBE400,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_DrawFrameBorder,                D2CLIENT,    0xBE4C0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_GetSkillSound,                  D2CLIENT,    0xC79C0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_DirectionOffsetY,               D2CLIENT,    0xD4290,  0,        TYPED(const int32_t)) // 64 entries, one per direction
MRVN_CELL (D2CLIENT_DirectionOffsetX,               D2CLIENT,    0xD4390,  0,        TYPED(const int32_t)) // 64 entries, one per direction
MRVN_CELL (D2CLIENT_ScreenWidth,                    D2CLIENT,    0xDBC48,  0xF7034,  TYPED(int32_t))
MRVN_CELL (D2CLIENT_ScreenHeight,                   D2CLIENT,    0xDBC4C,  0xF7038,  TYPED(int32_t))
MRVN_CELL (D2CLIENT_UiPanelTable,                   D2CLIENT,    0xDD538,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_MissileFunctionTable,           D2CLIENT,    0xDD8A0,  0,        TYPED(ClientMissileDoFunction*))
MRVN_CELL (D2CLIENT_MissileFunctionTable2,          D2CLIENT,    0xDDA10,  0,        TYPED(ClientMissileHitFunction*))
MRVN_CELL (D2CLIENT_PacketHandlerTable,             D2CLIENT,    0xDDE60,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_ClientSkillFunctionTable2,      D2CLIENT,    0xDE928,  0,        TYPED(ClientSkillFunction*))
MRVN_CELL (D2CLIENT_ClientSkillFunctionTable,       D2CLIENT,    0xDEA48,  0,        TYPED(ClientSkillFunction*))
MRVN_CELL (D2CLIENT_GameMessageHandlerTable,        D2CLIENT,    0xF51BC,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_SkillDescDamageFunctionTable,   D2CLIENT,    0xF5210,  0,        TYPED(SkillDescDamageFunction*))
MRVN_CELL (D2CLIENT_GameControlsRowTable,           D2CLIENT,    0xF8728,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_ControlsRowTable,               D2CLIENT,    0xF8B94,  0,        TYPED(uint32_t))
MRVN_CELL (D2CLIENT_MenuScreenHeight,               D2CLIENT,    0xF9E18,  0,        TYPED(int32_t))
// The client's unit hash tables: one table of 128 buckets per unit type, 512 bytes apart (the first bucket here).
MRVN_CELL (D2CLIENT_UnitHashTables,                 D2CLIENT,    0x10A608, 0,        TYPED(Unit*))
MRVN_CELL (D2CLIENT_HoveredUnitType,                D2CLIENT,    0x10B214, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_HoveredUnitId,                  D2CLIENT,    0x10B21C, 0,        TYPED(uint32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_LastUnitClickTime,              D2CLIENT,    0x10B228, 0,        TYPED(uint32_t))   // a tick count; width not confirmed against the host
MRVN_CELL (D2CLIENT_NpcUnitId,                      D2CLIENT,    0x11971D, 0x101895, TYPED(uint32_t))   // width not confirmed against the host; not 4-byte aligned
MRVN_CELL (D2CLIENT_SaveSubFolder,                  D2CLIENT,    0x119860, 0,        TYPED(const char))
MRVN_CELL (D2CLIENT_PlayerName,                     D2CLIENT,    0x119928, 0,        TYPED(const char))
MRVN_CELL (D2CLIENT_MiddleButtonDownHandler,        D2CLIENT,    0x119E60, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_Button4UpHandler,               D2CLIENT,    0x11A754, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_Button5UpHandler,               D2CLIENT,    0x11A758, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_WheelUpHandler,                 D2CLIENT,    0x11A75C, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_WheelDownHandler,               D2CLIENT,    0x11A760, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_MiddleButtonUpHandler,          D2CLIENT,    0x11A764, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_Button5DownHandler,             D2CLIENT,    0x11A768, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_Button4DownHandler,             D2CLIENT,    0x11A76C, 0,        TYPED(void (*)()))
MRVN_CELL (D2CLIENT_MouseY,                         D2CLIENT,    0x11B824, 0x11C94C, TYPED(int32_t))
MRVN_CELL (D2CLIENT_MouseX,                         D2CLIENT,    0x11B828, 0x11C950, TYPED(int32_t))
MRVN_CELL (D2CLIENT_PanelOffsetX,                   D2CLIENT,    0x11B9A0, 0x11D354, TYPED(int32_t))
MRVN_CELL (D2CLIENT_PanelOffsetY,                   D2CLIENT,    0x11B9A4, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_PlayerUnit,                     D2CLIENT,    0x11BBFC, 0x11D050, TYPED(Unit*))
MRVN_CELL (D2CLIENT_OptionsMenuSelection,           D2CLIENT,    0x11C058, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_OptionsMenuEntryCount,          D2CLIENT,    0x11C05C, 0,        TYPED(MenuPage*))   // the current page record, whose first int is the count; not confirmed against the host
MRVN_CELL (D2CLIENT_OptionsMenuEntries,             D2CLIENT,    0x11C060, 0,        TYPED(MenuItem*))
MRVN_CELL (D2CLIENT_OptionsMenuMouseDown,           D2CLIENT,    0x11C068, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_OptionsBarImage,                D2CLIENT,    0x11C070, 0,        TYPED(void*))
MRVN_CELL (D2CLIENT_OptionsBarCapImage,             D2CLIENT,    0x11C074, 0,        TYPED(void*))
MRVN_CELL (D2CLIENT_OptionsSkullImage,              D2CLIENT,    0x11C078, 0,        TYPED(void*))
MRVN_CELL (D2CLIENT_SoundRecords,                   D2CLIENT,    0x11C24C, 0,        TYPED(uint8_t*))   // 142-byte records
MRVN_CELL (D2CLIENT_SoundRecordCount,               D2CLIENT,    0x11C250, 0,        TYPED(int32_t))
// The first word of the host's mouse-action record.
MRVN_CELL (D2CLIENT_MouseActionState,               D2CLIENT,    0x11C2F4, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_ScreenShiftSide,                D2CLIENT,    0x11C414, 0,        TYPED(int32_t))   // 2 and 3: the screen shifted to one side (which is which is not confirmed against the host)
MRVN_CELL (D2CLIENT_ScreenShift,                    D2CLIENT,    0x11C418, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_KeyInputMode,                   D2CLIENT,    0x11C434, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_ShowHpText,                     D2CLIENT,    0x11C4B0, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_ShowMpText,                     D2CLIENT,    0x11C4B4, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_ControlsRowCount,               D2CLIENT,    0x11C4FC, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_ControlsThumbLength,            D2CLIENT,    0x11C500, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_ControlsFirstVisibleRow,        D2CLIENT,    0x11C534, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_ControlsSelectedRow,            D2CLIENT,    0x11C538, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_ControlsScrollThumbY,           D2CLIENT,    0x1233F4, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_GameHandlersInstalled,          D2CLIENT,    0x12349C, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_Off14A30,                       D2CLIENT,    0x14A30,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off1B7F0,                       D2CLIENT,    0x1B7F0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off23F20,                       D2CLIENT,    0x23F20,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off242B0,                       D2CLIENT,    0x242B0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off277E0,                       D2CLIENT,    0x277E0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off2B4C0,                       D2CLIENT,    0x2B4C0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off38CD0,                       D2CLIENT,    0x38CD0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off3D110,                       D2CLIENT,    0x3D110,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off40F00,                       D2CLIENT,    0x40F00,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off460A0,                       D2CLIENT,    0x460A0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off47B20,                       D2CLIENT,    0x47B20,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off48380,                       D2CLIENT,    0x48380,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off48810,                       D2CLIENT,    0x48810,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off4A2F0,                       D2CLIENT,    0x4A2F0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off51390,                       D2CLIENT,    0x51390,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off51650,                       D2CLIENT,    0x51650,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off546E0,                       D2CLIENT,    0x546E0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off61490,                       D2CLIENT,    0x61490,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off64FD0,                       D2CLIENT,    0x64FD0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off6D280,                       D2CLIENT,    0x6D280,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off73BC0,                       D2CLIENT,    0x73BC0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off7DE50,                       D2CLIENT,    0x7DE50,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off82660,                       D2CLIENT,    0x82660,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off84080,                       D2CLIENT,    0x84080,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off8A4D0,                       D2CLIENT,    0x8A4D0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off8D600,                       D2CLIENT,    0x8D600,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off9BE70,                       D2CLIENT,    0x9BE70,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off9F950,                       D2CLIENT,    0x9F950,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffA3040,                       D2CLIENT,    0xA3040,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffA5440,                       D2CLIENT,    0xA5440,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffA5F70,                       D2CLIENT,    0xA5F70,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffA6210,                       D2CLIENT,    0xA6210,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffA9A20,                       D2CLIENT,    0xA9A20,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffACE20,                       D2CLIENT,    0xACE20,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffB9A80,                       D2CLIENT,    0xB9A80,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC1A80,                       D2CLIENT,    0xC1A80,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC21F0,                       D2CLIENT,    0xC21F0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC6060,                       D2CLIENT,    0xC6060,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC6450,                       D2CLIENT,    0xC6450,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC65B0,                       D2CLIENT,    0xC65B0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC6AA0,                       D2CLIENT,    0xC6AA0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC7290,                       D2CLIENT,    0xC7290,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffC7E30,                       D2CLIENT,    0xC7E30,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffDD5D0,                       D2CLIENT,    0xDD5D0,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffDD854,                       D2CLIENT,    0xDD854,  0,        TYPED(int32_t))   // light quality high; width not confirmed against the host
MRVN_CELL (D2CLIENT_OffDE85C,                       D2CLIENT,    0xDE85C,  0,        TYPED(uint32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_OffDE868,                       D2CLIENT,    0xDE868,  0,        TYPED(uint32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_OffE1374,                       D2CLIENT,    0xE1374,  0,        TYPED(int32_t))   // percent that scales sounds outside the interface ids
MRVN_CELL (D2CLIENT_OffE1378,                       D2CLIENT,    0xE1378,  0,        TYPED(int32_t))   // percent that scales sounds whose record allows it
MRVN_CELL (D2CLIENT_OffE1388,                       D2CLIENT,    0xE1388,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffE28F8,                       D2CLIENT,    0xE28F8,  0,        TYPED(PanelRecord))   // the first of the host's 38 panel records
MRVN_CELL (D2CLIENT_OffF16B0,                       D2CLIENT,    0xF16B0,  0xF34F8,  TYPED(int32_t))   // the automap scale; width not confirmed against the host
MRVN_CELL (D2CLIENT_OffF2188,                       D2CLIENT,    0xF2188,  0,        TYPED(int32_t))   // the monster class whose hit chance is shown; not confirmed against the host
MRVN_CELL (D2CLIENT_OffF3EE5,                       D2CLIENT,    0xF3EE5,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffF46C4,                       D2CLIENT,    0xF46C4,  0,        TYPED(int32_t))   // menu drag state; width not confirmed against the host
MRVN_CELL (D2CLIENT_OffF46C8,                       D2CLIENT,    0xF46C8,  0,        TYPED(int32_t))   // menu drag state; width not confirmed against the host
MRVN_CELL (D2CLIENT_OffF5204,                       D2CLIENT,    0xF5204,  0,        TYPED(int32_t))   // set to 1 while the help screen is drawn; width not confirmed against the host
MRVN_CELL (D2CLIENT_OffF5384,                       D2CLIENT,    0xF5384,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffF8C9C,                       D2CLIENT,    0xF8C9C,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffF9E14,                       D2CLIENT,    0xF9E14,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffFAD50,                       D2CLIENT,    0xFAD50,  0,        TYPED(uint32_t))   // a tick count; not confirmed against the host
MRVN_CELL (D2CLIENT_OffFAD80,                       D2CLIENT,    0xFAD80,  0,        UNTYPED)
MRVN_CELL (D2CLIENT_OffFADA4,                       D2CLIENT,    0xFADA4,  0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_OffFADAC,                       D2CLIENT,    0xFADAC,  0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_Off10B210,                      D2CLIENT,    0x10B210, 0,        TYPED(int32_t))   // non-zero: the object panel is not the hovered unit's; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off113A68,                      D2CLIENT,    0x113A68, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_Off113A7C,                      D2CLIENT,    0x113A7C, 0,        TYPED(int32_t))   // non-zero ends an object interaction; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off113ABA,                      D2CLIENT,    0x113ABA, 0,        TYPED(uint16_t))   // an object interaction is on; 16 bits as its 2-byte alignment allows, not confirmed against the host
MRVN_CELL (D2CLIENT_Off113AC6,                      D2CLIENT,    0x113AC6, 0,        TYPED(uint32_t))   // the interaction's object id; not 4-byte aligned (read and written by bytes)
MRVN_CELL (D2CLIENT_Off113AEC,                      D2CLIENT,    0x113AEC, 0,        TYPED(uint32_t))   // tick count at the interaction's start; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off113AF4,                      D2CLIENT,    0x113AF4, 0,        TYPED(int32_t))   // the interaction's object class; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off119721,                      D2CLIENT,    0x119721, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off1197A8,                      D2CLIENT,    0x1197A8, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_Off1197F8,                      D2CLIENT,    0x1197F8, 0,        TYPED(uint32_t))
MRVN_CELL (D2CLIENT_Off119854,                      D2CLIENT,    0x119854, 0x1087B4, TYPED(int32_t))   // the player count the client shows monsters for; not confirmed against the host
MRVN_CELL (D2CLIENT_Off11985C,                      D2CLIENT,    0x11985C, 0,        TYPED(uint32_t))
MRVN_CELL (D2CLIENT_Off119D30,                      D2CLIENT,    0x119D30, 0,        TYPED(int32_t))   // the first of sixteen skill ids, one per skill-hotkey slot, -1 unassigned
MRVN_CELL (D2CLIENT_Off119D70,                      D2CLIENT,    0x119D70, 0,        TYPED(int32_t))   // the slot of the last ordinary skill-hotkey use
MRVN_CELL (D2CLIENT_Off119DD0,                      D2CLIENT,    0x119DD0, 0,        TYPED(int32_t))   // the first of sixteen owner ids, one per skill-hotkey slot
MRVN_CELL (D2CLIENT_Off119E20,                      D2CLIENT,    0x119E20, 0,        TYPED(int32_t))   // the first of sixteen ints, non-zero for a left-hand hotkey; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11A774,                      D2CLIENT,    0x11A774, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11A7D0,                      D2CLIENT,    0x11A7D0, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11A7D1,                      D2CLIENT,    0x11A7D1, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11B980,                      D2CLIENT,    0x11B980, 0,        TYPED(ClientGameFlags*))
MRVN_CELL (D2CLIENT_Off11B99C,                      D2CLIENT,    0x11B99C, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11B9C0,                      D2CLIENT,    0x11B9C0, 0,        TYPED(void*))   // a menu image of the host
MRVN_CELL (D2CLIENT_Off11BC10,                      D2CLIENT,    0x11BC10, 0,        TYPED(void*))   // the object panel's image
MRVN_CELL (D2CLIENT_Off11BC38,                      D2CLIENT,    0x11BC38, 0x11CB28, TYPED(Unit*))   // an item the screens point at besides the hovered one; not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C06C,                      D2CLIENT,    0x11C06C, 0,        TYPED(int32_t))   // menu drag state; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C07C,                      D2CLIENT,    0x11C07C, 0,        TYPED(int32_t))   // the widest frame of that image
MRVN_CELL (D2CLIENT_Off11C1B0,                      D2CLIENT,    0x11C1B0, 0,        TYPED(int32_t))   // the automap mode; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C1E8,                      D2CLIENT,    0x11C1E8, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_Off11C1EC,                      D2CLIENT,    0x11C1EC, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_Off11C280,                      D2CLIENT,    0x11C280, 0,        TYPED(int32_t))   // non-zero: the stereo bias applies
MRVN_CELL (D2CLIENT_Off11C2F8,                      D2CLIENT,    0x11C2F8, 0,        TYPED(int32_t))   // set while the menu's message table is installed; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C2FC,                      D2CLIENT,    0x11C2FC, 0,        TYPED(int32_t))   // an object interaction is on; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C390,                      D2CLIENT,    0x11C390, 0,        TYPED(int32_t))   // the difficulty; not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C394,                      D2CLIENT,    0x11C394, 0,        TYPED(int32_t))   // non-zero in an expansion game; not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C39C,                      D2CLIENT,    0x11C39C, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C3A0,                      D2CLIENT,    0x11C3A0, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C3A4,                      D2CLIENT,    0x11C3A4, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C3C4,                      D2CLIENT,    0x11C3C4, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C3DC,                      D2CLIENT,    0x11C3DC, 0,        TYPED(int32_t))   // click state; overlaps the next cell, width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C3DE,                      D2CLIENT,    0x11C3DE, 0,        TYPED(int32_t))   // non-zero while a cast is in progress; unaligned, read and written through memcpy; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C3F0,                      D2CLIENT,    0x11C3F0, 0,        TYPED(int32_t))
MRVN_CELL (D2CLIENT_Off11C3F8,                      D2CLIENT,    0x11C3F8, 0,        TYPED(int32_t))   // click state; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C3FC,                      D2CLIENT,    0x11C3FC, 0,        TYPED(int32_t))   // click state; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C468,                      D2CLIENT,    0x11C468, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C46C,                      D2CLIENT,    0x11C46C, 0,        TYPED(int32_t))   // non-zero while the belt panel is open; width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C470,                      D2CLIENT,    0x11C470, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C474,                      D2CLIENT,    0x11C474, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C47C,                      D2CLIENT,    0x11C47C, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off11C540,                      D2CLIENT,    0x11C540, 0,        TYPED(int32_t))   // width not confirmed against the host
MRVN_CELL (D2CLIENT_Off11C544,                      D2CLIENT,    0x11C544, 0,        UNTYPED)
MRVN_CELL (D2CLIENT_Off123448,                      D2CLIENT,    0x123448, 0,        TYPED(int32_t))   // the interaction's message handlers are installed; width not confirmed against the host

// D2COMMON
MRVN_THUNK(D2COMMON_SetItemInvPage,                 D2COMMON,    -10012,   0,        TYPED(void MRVN_STDCALL(Unit* item, int32_t page))) // not confirmed against the host
MRVN_THUNK(D2COMMON_IsRoomInTown,                   D2COMMON,    -10057,   -10691,   TYPED(int32_t MRVN_STDCALL(Room* room))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetWieldedWeapon,               D2COMMON,    -10061,   0,        TYPED(Unit* MRVN_STDCALL(Inventory* inventory)))   // the weapon in hand or null; not confirmed against the host: the argument
MRVN_THUNK(D2COMMON_GetUnitDistanceToPoint,         D2COMMON,    -10080,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t x, int32_t y)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_PlaceItemInInventory,           D2COMMON,    -10133,   0,        TYPED(int32_t MRVN_STDCALL(Inventory* inventory, Unit* item, int32_t grid, int32_t value4, int32_t page, int32_t value6, int32_t value7))) // not confirmed against the host: grid and page as the stash passes them
MRVN_THUNK(D2COMMON_SetSkillFlags,                  D2COMMON,    -10137,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, uint32_t flags))) // not confirmed against the host
MRVN_THUNK(D2COMMON_RefreshUnit,                    D2COMMON,    -10158,   0,        TYPED(void MRVN_STDCALL(Unit* unit)))
MRVN_THUNK(D2COMMON_GetQuestFlag,                   D2COMMON,    -10174,   -10156,   TYPED(int32_t MRVN_STDCALL(void* questRecord, int32_t quest, int32_t flag)))
MRVN_THUNK(D2COMMON_SetStatListStat,                D2COMMON,    -10188,   0,        TYPED(int32_t MRVN_STDCALL(StatList* list, int32_t stat, int32_t value, int32_t layer)))
MRVN_THUNK(D2COMMON_GetStatListByFlags,             D2COMMON,    -10195,   0,        TYPED(StatList* MRVN_STDCALL(Unit* unit, uint32_t flags)))
MRVN_THUNK(D2COMMON_CheckItemFlag,                  D2COMMON,    -10202,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item, uint32_t flag, int32_t line, const char* file))) // not confirmed against the host: the result
MRVN_THUNK(D2COMMON_LinkUnitToUnit,                 D2COMMON,    -10210,   0,        TYPED(void MRVN_STDCALL(Unit* unit, Unit* other))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_SetSkillTargetX,                D2COMMON,    -10243,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, int32_t value))) // not confirmed against the host
MRVN_THUNK(D2COMMON_AddStatListStat,                D2COMMON,    -10261,   0,        TYPED(int32_t MRVN_STDCALL(StatList* list, int32_t stat, int32_t value, int32_t layer)))
MRVN_THUNK(D2COMMON_SetPathTargetPosition,          D2COMMON,    -10286,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t x, int32_t y)))
MRVN_THUNK(D2COMMON_AssignSkill,                    D2COMMON,    -10302,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t level, int32_t flag, const char* file, int32_t line))) // not confirmed against the host: the result
MRVN_THUNK(D2COMMON_GetSkillLevel,                  D2COMMON,    -10306,   -10007,   TYPED(int32_t MRVN_STDCALL(Unit* unit, UnitSkill* skill, int32_t withBonus)))
MRVN_THUNK(D2COMMON_GetUnitRoom,                    D2COMMON,    -10331,   -10846,   TYPED(Room* MRVN_STDCALL(Unit* unit)))
MRVN_THUNK(D2COMMON_GetAdjacentRooms,               D2COMMON,    -10383,   0,        TYPED(void MRVN_STDCALL(Room* room, Room*** rooms, int32_t* count)))
MRVN_THUNK(D2COMMON_GetPathTargetUnit,              D2COMMON,    -10392,   -10704,   TYPED(Unit* MRVN_STDCALL(Path* path))) // not confirmed against the host: the path as the value
MRVN_THUNK(D2COMMON_GetSkillFlags,                  D2COMMON,    -10397,   0,        TYPED(uint32_t MRVN_STDCALL(UnitSkill* skill))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetItemBodyLocation,            D2COMMON,    -10417,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_GetItemRecordByCode,            D2COMMON,    -10450,   0,        TYPED(ItemRecord* MRVN_STDCALL(uint32_t code, uint32_t second)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_GetActFromLevelId,              D2COMMON,    -10459,   0,        TYPED(int32_t MRVN_STDCALL(int32_t levelId))) // not confirmed against the host: the result is the act number 0 to 4
MRVN_THUNK(D2COMMON_GetFirstInventoryItem,          D2COMMON,    -10460,   -11132,   TYPED(Unit* MRVN_STDCALL(Inventory* inventory)))
MRVN_THUNK(D2COMMON_GetNextInventoryItem,           D2COMMON,    -10464,   -10879,   TYPED(Unit* MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_SetPathVelocity,                D2COMMON,    -10488,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t velocity, const char* file, int32_t line)))   // the caller's source tag and line; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_GetUnitState,                   D2COMMON,    -10494,   -10706,   TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t state)))
MRVN_THUNK(D2COMMON_GetRightSkill,                  D2COMMON,    -10507,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_FindFreePosition,               D2COMMON,    -10509,   0,        TYPED(Room* MRVN_STDCALL(Room* room, Position* point, int32_t size, uint32_t collisionMask, int32_t flag))) // not confirmed against the host: the point is moved in place, the result is its room
MRVN_THUNK(D2COMMON_GetUnitActiveSkill,             D2COMMON,    -10511,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetUnitDistance,                D2COMMON,    -10522,   0,        TYPED(int32_t MRVN_STDCALL(Unit* a, Unit* b)))
MRVN_THUNK(D2COMMON_SetLeftSkill,                   D2COMMON,    -10546,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t ownerId))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_AddUnitStat,                    D2COMMON,    -10551,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t stat, int32_t value, int32_t parameter)))
MRVN_THUNK(D2COMMON_SetSkillTargetY,                D2COMMON,    -10554,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, int32_t value))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetSkillId,                     D2COMMON,    -10601,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill, const char* file, int32_t line))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetUnitSkill,                   D2COMMON,    -10630,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t ownerId))) // not confirmed against the host: the owner id argument (-1 any)
MRVN_THUNK(D2COMMON_SetPathType,                    D2COMMON,    -10647,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t type))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetSkillTargetY,                D2COMMON,    -10649,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetSkillHitBonus,               D2COMMON,    -10653,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t level)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_GetStatListStat,                D2COMMON,    -10680,   0,        TYPED(int32_t MRVN_STDCALL(StatList* list, int32_t stat, int32_t layer)))
MRVN_THUNK(D2COMMON_IsPositionBlocked,              D2COMMON,    -10686,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t x, int32_t y, uint32_t collisionMask))) // not confirmed against the host: the result is the blocking collision bits
MRVN_THUNK(D2COMMON_GetItemRecord,                  D2COMMON,    -10695,   -10994,   TYPED(ItemRecord* MRVN_STDCALL(int32_t index)))
MRVN_THUNK(D2COMMON_CheckItemType,                  D2COMMON,    -10744,   -10601,   TYPED(int32_t MRVN_STDCALL(Unit* item, int32_t itemType)))
MRVN_THUNK(D2COMMON_SetStatListState,               D2COMMON,    -10785,   0,        TYPED(void MRVN_STDCALL(StatList* list, int32_t state)))
MRVN_THUNK(D2COMMON_EvaluateSkillCalc,              D2COMMON,    -10786,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t calc, int32_t skill, int32_t level)))
MRVN_THUNK(D2COMMON_AttachStatList,                 D2COMMON,    -10807,   0,        TYPED(void MRVN_STDCALL(Unit* unit, StatList* list, int32_t flag)))
MRVN_THUNK(D2COMMON_GetLevelIdFromRoom,             D2COMMON,    -10826,   0,        TYPED(int32_t MRVN_STDCALL(Room* room)))
MRVN_THUNK(D2COMMON_GetLeftSkill,                   D2COMMON,    -10828,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetStatListByState,             D2COMMON,    -10871,   0,        TYPED(StatList* MRVN_STDCALL(Unit* unit, int32_t state)))
MRVN_THUNK(D2COMMON_SetUnitStat,                    D2COMMON,    -10887,   -10550,   TYPED(void MRVN_STDCALL(Unit* unit, int32_t stat, int32_t value, int32_t layer)))
MRVN_THUNK(D2COMMON_SetStatListCallback,            D2COMMON,    -10911,   0,        TYPED(void MRVN_STDCALL(StatList* list, void* callback)))
MRVN_THUNK(D2COMMON_GetPlayerData,                  D2COMMON,    -10920,   0,        TYPED(PlayerData* MRVN_STDCALL(Unit* unit)))
MRVN_THUNK(D2COMMON_AllocQuestRecord,               D2COMMON,    -10939,   0,        TYPED(void* MRVN_STDCALL(void* pool)))
MRVN_THUNK(D2COMMON_SetUnitState,                   D2COMMON,    -10945,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t state, int32_t on)))
MRVN_THUNK(D2COMMON_GetStatListExpireFrame,         D2COMMON,    -10959,   0,        TYPED(uint32_t MRVN_STDCALL(StatList* list)))
MRVN_THUNK(D2COMMON_GetUnitStat,                    D2COMMON,    -10973,   -10550,   TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t stat, int32_t layer)))
MRVN_THUNK(D2COMMON_SetItemFlag,                    D2COMMON,    -10977,   0,        TYPED(void MRVN_STDCALL(Unit* item, uint32_t flag, int32_t on)))
MRVN_THUNK(D2COMMON_SetRightSkill,                  D2COMMON,    -10978,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t ownerId))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_GetSkillTargetX,                D2COMMON,    -10980,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetRoomAtPosition,              D2COMMON,    -11010,   0,        TYPED(Room* MRVN_STDCALL(void* act, int32_t x, int32_t y)))
MRVN_THUNK(D2COMMON_AllocStatList,                  D2COMMON,    -11013,   0,        TYPED(StatList* MRVN_STDCALL(void* pool, uint32_t flags, uint32_t expiryFrame, int32_t ownerType, int32_t ownerId)))
MRVN_THUNK(D2COMMON_GetUnitLifePercent,             D2COMMON,    -11027,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_SetStatListExpireFrame,         D2COMMON,    -11043,   0,        TYPED(void MRVN_STDCALL(StatList* list, uint32_t expiryFrame))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_GetItemType,                    D2COMMON,    -11088,   -10121,   TYPED(int32_t MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_SetUnitMode,                    D2COMMON,    -11090,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t mode)))
MRVN_THUNK(D2COMMON_CanPlaceItemAt,                 D2COMMON,    -11107,   0,        TYPED(int32_t MRVN_STDCALL(Inventory* inventory, Unit* item, int32_t x, int32_t y, int32_t grid, int32_t value6, int32_t page))) // not confirmed against the host: it places the item when it fits; the routine the placements at D2Game+0xD77AA and D2Client+0x82737 call, seven values pushed, removed by it
MRVN_THUNK(D2COMMON_FreeStatList,                   D2COMMON,    -11108,   0,        TYPED(void MRVN_STDCALL(StatList* list)))
MRVN_THUNK(D2COMMON_DetachStatList,                 D2COMMON,    -11111,   0,        TYPED(void MRVN_STDCALL(StatList* list))) // not confirmed against the host: the list alone
MRVN_THUNK(D2COMMON_GetEquippedItem,                D2COMMON,    -11139,   0,        TYPED(Unit* MRVN_STDCALL(Inventory* inventory, int32_t bodyLocation))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetUnitAsItem,                  D2COMMON,    -11147,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_SetPathCollisionMask,           D2COMMON,    -11164,   0,        TYPED(void MRVN_STDCALL(Path* path, uint32_t mask))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_GetMissileLevelValue,           D2COMMON,    -11169,   0,        TYPED(int32_t MRVN_STDCALL(int32_t missileClass, int32_t level))) // not confirmed against the host
MRVN_THUNK(D2COMMON_GetHirelingDescriptionText,     D2COMMON,    0x2C9C0,  0,        TYPED(const char16_t* MRVN_FASTCALL(int32_t kind)))   // not confirmed against the host: the kind in ecx, as at the sites that call it
MRVN_THUNK(D2COMMON_GetStatOpValue,                 D2COMMON,    0x39530,  0,        TYPED(int32_t MRVN_STDCALL(StatList* list, uint32_t key)))   // stdcall: not confirmed against the host
MRVN_THUNK(D2COMMON_GetLevelRecordById,             D2COMMON,    0x6CB20,  0,        TYPED(LevelRecord* MRVN_STDCALL(int32_t levelId)))
MRVN_THUNK(D2COMMON_Ord10003,                       D2COMMON,    -10003,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10010,                       D2COMMON,    -10010,   0,        TYPED(Unit* MRVN_STDCALL(Inventory* inventory, int32_t selector, Unit* previous)))
MRVN_THUNK(D2COMMON_Ord10014,                       D2COMMON,    -10014,   -10142,   TYPED(LevelRecord* MRVN_STDCALL(int32_t levelId))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10019,                       D2COMMON,    -10019,   0,        TYPED(void MRVN_STDCALL(Unit* missile, int32_t value))) // the pair of ordinal 10637; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10020,                       D2COMMON,    -10020,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item))) // not confirmed against the host: one item, as the stack pick-up asks it
MRVN_THUNK(D2COMMON_Ord10029,                       D2COMMON,    -10029,   0,        TYPED(uint32_t MRVN_STDCALL(uint32_t value)))   // handed one value and its answer handed back; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10031,                       D2COMMON,    -10031,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // the animation's first frame; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10033,                       D2COMMON,    -10033,   0,        TYPED(int32_t MRVN_STDCALL(int32_t state)))
MRVN_THUNK(D2COMMON_Ord10038,                       D2COMMON,    -10038,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10044,                       D2COMMON,    -10044,   0,        TYPED(int32_t MRVN_STDCALL(int32_t playerClass, int32_t index)))   // the class's i-th skill id; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10048,                       D2COMMON,    -10048,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_Ord10049,                       D2COMMON,    -10049,   0,        TYPED(uint32_t MRVN_STDCALL(Unit* player)))   // the most gold the player may carry; stdcall not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10050,                       D2COMMON,    -10050,   0,        TYPED(int32_t MRVN_STDCALL(Inventory* inventory, Unit* item)))
MRVN_THUNK(D2COMMON_Ord10064,                       D2COMMON,    -10064,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host: the unit alone, as the stun rule names it (the player-versus-player rule names two values)
MRVN_THUNK(D2COMMON_Ord10066,                       D2COMMON,    -10066,   0,        TYPED(int32_t MRVN_STDCALL(int32_t value)))   // the highest pet level, asked with 0; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10074,                       D2COMMON,    -10074,   0,        TYPED(void MRVN_STDCALL(Unit* missile, int32_t value)))   // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10106,                       D2COMMON,    -10106,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_Ord10108,                       D2COMMON,    -10108,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10111,                       D2COMMON,    -10111,   0,        TYPED(void MRVN_STDCALL(Unit* object, uint32_t value))) // not confirmed against the host: sets the object value ordinal 10258 reads; no result
MRVN_THUNK(D2COMMON_Ord10121,                       D2COMMON,    -10121,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t level, int32_t one)))   // elemental minimum in 1/256; the skill by id not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10123,                       D2COMMON,    -10123,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host: a size value of the unit
MRVN_THUNK(D2COMMON_Ord10130,                       D2COMMON,    -10130,   0,        TYPED(int32_t MRVN_STDCALL(Unit* missile))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10143,                       D2COMMON,    -10143,   0,        TYPED(int32_t MRVN_STDCALL(Unit* defender)))   // reach added for a defender; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10153,                       D2COMMON,    -10153,   0,        TYPED(int32_t MRVN_STDCALL(void* sequence, int32_t position, int32_t* code)))   // a sequence frame's action code through `code`; not confirmed against the host: the code's width, and that its result is unused
MRVN_THUNK(D2COMMON_Ord10161,                       D2COMMON,    -10161,   0,        TYPED(void MRVN_STDCALL(StatList* list, uint32_t expiryFrame)))
MRVN_THUNK(D2COMMON_Ord10163,                       D2COMMON,    -10163,   0,        TYPED(int32_t MRVN_STDCALL(int32_t a, int32_t b, Room* room)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10164,                       D2COMMON,    -10164,   0,        TYPED(void MRVN_STDCALL(Unit* item, int32_t active)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10168,                       D2COMMON,    -10168,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t speed))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10179,                       D2COMMON,    -10179,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill)))   // a stored value of the skill entry; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10181,                       D2COMMON,    -10181,   0,        TYPED(ObjectOwnerRecord* MRVN_STDCALL(Unit* object)))   // an object's owner record; stdcall not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10192,                       D2COMMON,    -10192,   0,        TYPED(void* MRVN_STDCALL(Unit* unit, int32_t x, int32_t y)))   // a record at the point, handed to ordinal 10266; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10201,                       D2COMMON,    -10201,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t flag)))  // two values as the split-stack and NPC steps pass them; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10212,                       D2COMMON,    -10212,   0,        TYPED(int32_t MRVN_STDCALL(Unit* defender, int32_t expansion)))   // first avoid chance; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10225,                       D2COMMON,    -10225,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10226,                       D2COMMON,    -10226,   0,        TYPED(int32_t MRVN_STDCALL(int32_t state)))
MRVN_THUNK(D2COMMON_Ord10231,                       D2COMMON,    -10231,   0,        TYPED(int32_t MRVN_STDCALL(Unit* missile, Unit* owner, int32_t calc, int32_t missileClass, int32_t level))) // a missile calc; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10237,                       D2COMMON,    -10237,   0,        TYPED(DifficultyRecord* MRVN_STDCALL(int32_t difficulty))) // the difficulty's record or null; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10239,                       D2COMMON,    -10239,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // a predicate of the unit (non-zero holds); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10244,                       D2COMMON,    -10244,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item, Unit* hireling, int32_t a, int32_t b, int32_t c, int32_t d))) // not confirmed against the host: the four values after the item and hireling
MRVN_THUNK(D2COMMON_Ord10245,                       D2COMMON,    -10245,   0,        TYPED(int32_t MRVN_STDCALL(StatList* list, int32_t stat, int32_t value, int32_t layer))) // not confirmed against the host: the result is forwarded by the stat-list forward, read nowhere else
MRVN_THUNK(D2COMMON_Ord10255,                       D2COMMON,    -10255,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // a predicate of the unit (non-zero holds); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10258,                       D2COMMON,    -10258,   0,        TYPED(uint32_t MRVN_STDCALL(Unit* object)))
MRVN_THUNK(D2COMMON_Ord10266,                       D2COMMON,    -10266,   0,        TYPED(int32_t MRVN_STDCALL(void* value)))   // its low byte is added to a state id; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10278,                       D2COMMON,    -10278,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))
MRVN_THUNK(D2COMMON_Ord10285,                       D2COMMON,    -10285,   0,        TYPED(int32_t MRVN_STDCALL(int32_t kind, int32_t monsterClass)))   // a class standing in for the class under the kind; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10297,                       D2COMMON,    -10297,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t level, int32_t zero)))   // a maximum in 1/256; the skill by id not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10303,                       D2COMMON,    -10303,   0,        TYPED(int32_t MRVN_STDCALL(Room* room, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t collisionMask))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10304,                       D2COMMON,    -10304,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill)))   // the owner id of a unit's skill; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10309,                       D2COMMON,    -10309,   0,        TYPED(void* MRVN_STDCALL(void* pool)))
MRVN_THUNK(D2COMMON_Ord10310,                       D2COMMON,    -10310,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10321,                       D2COMMON,    -10321,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // the item's type; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10323,                       D2COMMON,    -10323,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t* addMinimum, int32_t* addMaximum, int32_t* percent)))   // adds to the three; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10333,                       D2COMMON,    -10333,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10334,                       D2COMMON,    -10334,   0,        TYPED(void MRVN_STDCALL(Path* path, Unit* unit, int32_t flag))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10336,                       D2COMMON,    -10336,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t value)))   // after the path's target position is set; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10337,                       D2COMMON,    -10337,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10346,                       D2COMMON,    -10346,   0,        TYPED(void MRVN_STDCALL(Room* room, int32_t value))) // not confirmed against the host: refreshes the room; no result
MRVN_THUNK(D2COMMON_Ord10353,                       D2COMMON,    -10353,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10366,                       D2COMMON,    -10366,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item))) // not confirmed against the host: one item, a count
MRVN_THUNK(D2COMMON_Ord10379,                       D2COMMON,    -10379,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10387,                       D2COMMON,    -10387,   0,        TYPED(Inventory* MRVN_STDCALL(void* pool, int32_t zero)))   // a new empty inventory from the pool; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10405,                       D2COMMON,    -10405,   0,        TYPED(int32_t MRVN_STDCALL(Inventory* inventory, Unit* item, int32_t flag)))
MRVN_THUNK(D2COMMON_Ord10408,                       D2COMMON,    -10408,   0,        TYPED(void MRVN_STDCALL(Unit* unit))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10411,                       D2COMMON,    -10411,   0,        TYPED(uint32_t* MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_Ord10418,                       D2COMMON,    -10418,   0,        TYPED(void MRVN_STDCALL(Unit* unit))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10419,                       D2COMMON,    -10419,   0,        TYPED(LevelTreeNode* MRVN_STDCALL(void* levelTree, int32_t levelId))) // not confirmed against the host: the level's node of the act's tree
MRVN_THUNK(D2COMMON_Ord10421,                       D2COMMON,    -10421,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // non-zero: ordinal 10577 has the frames; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10426,                       D2COMMON,    -10426,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10428,                       D2COMMON,    -10428,   0,        TYPED(uint32_t MRVN_STDCALL(Unit* user, Unit* item, int32_t value)))   // the map's target level in the low 16 bits; not confirmed against the host: stdcall, three values
MRVN_THUNK(D2COMMON_Ord10431,                       D2COMMON,    -10431,   0,        TYPED(int32_t MRVN_STDCALL(int32_t chance, Unit* unit, Inventory* inventory, int32_t* blockKind, int32_t minusOne, int32_t one)))   // writes the block kind; result unused; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10435,                       D2COMMON,    -10435,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t calc, int32_t skillId, int32_t level)))   // a skill-description calc; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10440,                       D2COMMON,    -10440,   0,        TYPED(void MRVN_STDCALL(Unit* missile, int32_t value)))   // a client missile's second class; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10455,                       D2COMMON,    -10455,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10463,                       D2COMMON,    -10463,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_Ord10466,                       D2COMMON,    -10466,   0,        TYPED(void MRVN_STDCALL(Inventory* inventory, int32_t value)))
MRVN_THUNK(D2COMMON_Ord10473,                       D2COMMON,    -10473,   0,        TYPED(int32_t MRVN_STDCALL(StatList* list))) // the unit type of the list's owner; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10478,                       D2COMMON,    -10478,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // non-zero for an item that can be used from the belt; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10501,                       D2COMMON,    -10501,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10510,                       D2COMMON,    -10510,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t skill, int32_t level, int32_t value)))   // a value of the unit's skill; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10515,                       D2COMMON,    -10515,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10534,                       D2COMMON,    -10534,   0,        TYPED(int32_t MRVN_STDCALL(Path* path))) // not confirmed against the host: the path speed
MRVN_THUNK(D2COMMON_Ord10537,                       D2COMMON,    -10537,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, int32_t* value, int32_t a, int32_t b, int32_t c))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10542,                       D2COMMON,    -10542,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t mode))) // sets the unit's mode; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10555,                       D2COMMON,    -10555,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10558,                       D2COMMON,    -10558,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t speed))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10563,                       D2COMMON,    -10563,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10565,                       D2COMMON,    -10565,   0,        TYPED(void MRVN_STDCALL(Room* room, int32_t x, int32_t y, int32_t size, int32_t mask)))   // the arguments of ordinal 11073; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10566,                       D2COMMON,    -10566,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, Unit* target, int32_t* x, int32_t* y)))   // a leap's landing point, 0 when none; not confirmed against the host: the point written through x and y
MRVN_THUNK(D2COMMON_Ord10567,                       D2COMMON,    -10567,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t level, int32_t zero)))   // a minimum in 1/256; the skill by id not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10573,                       D2COMMON,    -10573,   0,        TYPED(int32_t MRVN_STDCALL(Room* room, int32_t x, int32_t y, int32_t size, int32_t mask))) // non-zero holds; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10577,                       D2COMMON,    -10577,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // the frames of the unit's animation; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10585,                       D2COMMON,    -10585,   0,        TYPED(int32_t MRVN_STDCALL(int32_t act))) // not confirmed against the host: a value of the act handed on to ordinal 10951
MRVN_THUNK(D2COMMON_Ord10587,                       D2COMMON,    -10587,   -10216,   TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t stat, int32_t layer)))
MRVN_THUNK(D2COMMON_Ord10589,                       D2COMMON,    -10589,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host: the unit's size
MRVN_THUNK(D2COMMON_Ord10614,                       D2COMMON,    -10614,   0,        TYPED(int32_t MRVN_STDCALL(Path* path))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10621,                       D2COMMON,    -10621,   0,        TYPED(int32_t MRVN_STDCALL(Unit* player)))   // a player's attack rating; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10623,                       D2COMMON,    -10623,   0,        TYPED(uint32_t MRVN_STDCALL(Unit* missile)))   // flag bits of the missile; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10631,                       D2COMMON,    -10631,   0,        TYPED(int32_t MRVN_STDCALL(UnitSkill* skill))) // not confirmed against the host: the skill entry's next-ready frame
MRVN_THUNK(D2COMMON_Ord10634,                       D2COMMON,    -10634,   0,        TYPED(SpecialDropRecord* MRVN_STDCALL(int32_t id, int32_t value)))   // the record of an id, or null; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10637,                       D2COMMON,    -10637,   0,        TYPED(void MRVN_STDCALL(Unit* missile, int32_t value))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10640,                       D2COMMON,    -10640,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host: stdcall, the unit alone
MRVN_THUNK(D2COMMON_Ord10641,                       D2COMMON,    -10641,   0,        TYPED(Unit* MRVN_STDCALL(Unit* unit, int32_t one)))   // the unit's weapon (asked with 1); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10646,                       D2COMMON,    -10646,   0,        TYPED(void MRVN_STDCALL(Inventory* inventory, Unit* item))) // not confirmed against the host: takes the item out of its grid
MRVN_THUNK(D2COMMON_Ord10672,                       D2COMMON,    -10672,   0,        TYPED(int32_t MRVN_STDCALL(Unit* defender)))   // defense added to stat 32/33; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10675,                       D2COMMON,    -10675,   0,        TYPED(int32_t MRVN_STDCALL()))   // the number of transmutation recipes; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10677,                       D2COMMON,    -10677,   0,        TYPED(int32_t MRVN_STDCALL(Unit* missile)))   // the missile's hit class (low nibble); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10678,                       D2COMMON,    -10678,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10688,                       D2COMMON,    -10688,   -10319,   TYPED(ObjectClassRecord* MRVN_STDCALL(int32_t classRecordIndex))) // not confirmed against the host: the object class record by the operate record's index
MRVN_THUNK(D2COMMON_Ord10689,                       D2COMMON,    -10689,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t value, int32_t flag))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10702,                       D2COMMON,    -10702,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t stat, StatEntry* entries, int32_t capacity)))   // the stat's entries (one per parameter) up to capacity, their count; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10704,                       D2COMMON,    -10704,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10705,                       D2COMMON,    -10705,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_Ord10708,                       D2COMMON,    -10708,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t ownerId))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10711,                       D2COMMON,    -10711,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))
MRVN_THUNK(D2COMMON_Ord10718,                       D2COMMON,    -10718,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10725,                       D2COMMON,    -10725,   0,        TYPED(void MRVN_STDCALL(StatList* list, int32_t skillId)))
MRVN_THUNK(D2COMMON_Ord10731,                       D2COMMON,    -10731,   0,        TYPED(int32_t MRVN_STDCALL(ActRecord* record)))   // the level light value; convention not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10737,                       D2COMMON,    -10737,   0,        TYPED(int32_t MRVN_STDCALL(Unit* missile))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10739,                       D2COMMON,    -10739,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t x, int32_t y, int32_t zero)))   // turns the path towards the point; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10747,                       D2COMMON,    -10747,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // a predicate of the unit's hands (non-zero holds); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10748,                       D2COMMON,    -10748,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, int32_t value)))   // writes what ordinal 10179 reads; not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10760,                       D2COMMON,    -10760,   0,        TYPED(void MRVN_STDCALL(int32_t layout, int32_t flag, GridLayout* out)))
MRVN_THUNK(D2COMMON_Ord10764,                       D2COMMON,    -10764,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10783,                       D2COMMON,    -10783,   0,        TYPED(CubeRecipe* MRVN_STDCALL(int32_t index)))   // a recipe record; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10787,                       D2COMMON,    -10787,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, UnitSkill* skill)))   // a code for using the skill (2 and 7 refuse); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10802,                       D2COMMON,    -10802,   0,        TYPED(uint32_t MRVN_STDCALL(Unit* item)))   // the item's code, first character in the low byte; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10804,                       D2COMMON,    -10804,   0,        TYPED(int32_t MRVN_STDCALL(int32_t zero, Unit* unit, Unit* source, Unit* other, int32_t zero2, int32_t mode)))   // a chance in percent; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10814,                       D2COMMON,    -10814,   0,        TYPED(int32_t MRVN_STDCALL(uint32_t code)))
MRVN_THUNK(D2COMMON_Ord10816,                       D2COMMON,    -10816,   0,        TYPED(int32_t MRVN_STDCALL(ActRecord* act, int32_t levelId, int32_t preset, int32_t* x, int32_t* y, int32_t value))) // not confirmed against the host: non-zero with the preset's position written; with the last value 2 the answer is the start room (the join hook reads it so)
MRVN_THUNK(D2COMMON_Ord10819,                       D2COMMON,    -10819,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t a, int32_t b)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10822,                       D2COMMON,    -10822,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10830,                       D2COMMON,    -10830,   0,        TYPED(int32_t MRVN_STDCALL(Unit* monster)))
MRVN_THUNK(D2COMMON_Ord10835,                       D2COMMON,    -10835,   0,        TYPED(int32_t MRVN_STDCALL(Unit* belt)))   // the belt type of a belt item; convention not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10863,                       D2COMMON,    -10863,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, int32_t charges))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord10865,                       D2COMMON,    -10865,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // the item as its one value; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10867,                       D2COMMON,    -10867,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10885,                       D2COMMON,    -10885,   0,        TYPED(void MRVN_STDCALL(Room* room, int32_t unitType, int32_t unitId)))   // takes the unit out of the room; no result; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10890,                       D2COMMON,    -10890,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10892,                       D2COMMON,    -10892,   0,        TYPED(void MRVN_STDCALL(Unit* item, uint32_t flag, int32_t on)))
MRVN_THUNK(D2COMMON_Ord10893,                       D2COMMON,    -10893,   0,        TYPED(int32_t MRVN_STDCALL(int32_t a, Unit* unit, int32_t b, int32_t alternate)))   // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10894,                       D2COMMON,    -10894,   0,        TYPED(int32_t MRVN_STDCALL(int32_t level, int32_t x, int32_t y)))   // not confirmed against the host: the three values of its call at D2Game+0xAFF0C
MRVN_THUNK(D2COMMON_Ord10895,                       D2COMMON,    -10895,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10910,                       D2COMMON,    -10910,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t stat, int32_t layer)))   // a stat value, as GetUnitStat; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10913,                       D2COMMON,    -10913,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host: the unit's base life
MRVN_THUNK(D2COMMON_Ord10914,                       D2COMMON,    -10914,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item, ItemProperty* property, int32_t zero)))   // adds a property to an item; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10927,                       D2COMMON,    -10927,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, uint32_t flags))) // not confirmed against the host: non-zero when the unit carries a stat list with these flags
MRVN_THUNK(D2COMMON_Ord10930,                       D2COMMON,    -10930,   0,        TYPED(StatList* MRVN_STDCALL(Unit* unit, uint32_t flags))) // not confirmed against the host: the unit's stat list of these flags
MRVN_THUNK(D2COMMON_Ord10936,                       D2COMMON,    -10936,   0,        TYPED(void MRVN_STDCALL(uint32_t* seedPair, int32_t value))) // not confirmed against the host: read as seeding the pair, as ordinal 10983 does
MRVN_THUNK(D2COMMON_Ord10943,                       D2COMMON,    -10943,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord10947,                       D2COMMON,    -10947,   0,        TYPED(UnitSkill* MRVN_STDCALL(Unit* unit)))
MRVN_THUNK(D2COMMON_Ord10951,                       D2COMMON,    -10951,   0,        TYPED(ActRecord* MRVN_STDCALL(int32_t act, int32_t seed, int32_t zero, GameInstance* game, int32_t difficulty, void* pool, int32_t townLevel, int32_t zero2, int32_t zero3))) // not confirmed against the host: makes the act's record; the seventh value is what ordinal 10585 gives for the act
MRVN_THUNK(D2COMMON_Ord10957,                       D2COMMON,    -10957,   0,        TYPED(int32_t MRVN_STDCALL(int32_t value, Unit* item))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10970,                       D2COMMON,    -10970,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t speed))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10983,                       D2COMMON,    -10983,   0,        TYPED(void MRVN_STDCALL(uint32_t* seedPair, int32_t value))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10985,                       D2COMMON,    -10985,   0,        TYPED(int32_t MRVN_STDCALL(Unit* missile))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10991,                       D2COMMON,    -10991,   0,        TYPED(void MRVN_STDCALL(int32_t beltType, int32_t one, BeltLayout* out)))   // copies the belt type's layout out; convention not confirmed against the host
MRVN_THUNK(D2COMMON_Ord10993,                       D2COMMON,    -10993,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11006,                       D2COMMON,    -11006,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // a predicate of the item (non-zero holds); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11016,                       D2COMMON,    -11016,   0,        TYPED(void MRVN_STDCALL(Unit* unit))) // not confirmed against the host: no result; frees the unit
MRVN_THUNK(D2COMMON_Ord11017,                       D2COMMON,    -11017,   0,        TYPED(Unit* MRVN_STDCALL(Inventory* inventory)))
MRVN_THUNK(D2COMMON_Ord11018,                       D2COMMON,    -11018,   0,        TYPED(int32_t MRVN_STDCALL(Unit* missile))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11029,                       D2COMMON,    -11029,   0,        TYPED(int32_t MRVN_STDCALL(int32_t missileClass, Unit* missile))) // a missile's level; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11031,                       D2COMMON,    -11031,   0,        TYPED(void MRVN_STDCALL(UnitSkill* skill, int32_t frame))) // not confirmed against the host: sets what ordinal 10631 reads
MRVN_THUNK(D2COMMON_Ord11037,                       D2COMMON,    -11037,   0,        TYPED(void MRVN_STDCALL(StatList* list, int32_t position, int32_t value, int32_t parameter)))   // sets the value of the list's entry at a position (its index in the own entries); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11039,                       D2COMMON,    -11039,   0,        TYPED(void MRVN_STDCALL(Unit* unit, int32_t state, int32_t on))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord11056,                       D2COMMON,    -11056,   0,        TYPED(void MRVN_STDCALL(Path* path, int32_t value))) // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord11065,                       D2COMMON,    -11065,   0,        TYPED(void* MRVN_STDCALL(int32_t kind)))
MRVN_THUNK(D2COMMON_Ord11073,                       D2COMMON,    -11073,   0,        TYPED(void MRVN_STDCALL(Room* room, int32_t x, int32_t y, int32_t size, int32_t mask)))   // not confirmed against the host: no result
MRVN_THUNK(D2COMMON_Ord11075,                       D2COMMON,    -11075,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // a page for a new item, 255 for none; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11081,                       D2COMMON,    -11081,   0,        TYPED(void MRVN_STDCALL(StatList* list, int32_t skillLevel)))
MRVN_THUNK(D2COMMON_Ord11089,                       D2COMMON,    -11089,   0,        TYPED(int32_t MRVN_STDCALL(int32_t players, int32_t monsterClass, int32_t mode, int32_t difficulty, int32_t level, int32_t kind, int32_t* out)))   // fills out (kind 2: the defense at out[0]); not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11091,                       D2COMMON,    -11091,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, int32_t skillId, int32_t level, int32_t one)))   // elemental maximum in 1/256; the skill by id not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11103,                       D2COMMON,    -11103,   0,        TYPED(void MRVN_STDCALL(GameInstance* game, Unit* unit, Unit* other, int32_t value))) // not confirmed against the host: no result read
MRVN_THUNK(D2COMMON_Ord11104,                       D2COMMON,    -11104,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11116,                       D2COMMON,    -11116,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item)))   // the item as its one value; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11120,                       D2COMMON,    -11120,   0,        TYPED(int32_t MRVN_STDCALL(int32_t playerClass)))   // the class's skill count; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11129,                       D2COMMON,    -11129,   0,        TYPED(void MRVN_STDCALL(Unit* unit, Unit* target))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11131,                       D2COMMON,    -11131,   0,        TYPED(int32_t MRVN_STDCALL(StatList* list))) // the id of the list's owner; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11132,                       D2COMMON,    -11132,   0,        UNTYPED)
MRVN_THUNK(D2COMMON_Ord11133,                       D2COMMON,    -11133,   0,        TYPED(int32_t MRVN_STDCALL(Unit* attacker)))   // the attacker's reach; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11138,                       D2COMMON,    -11138,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit, Unit* other, int32_t range)))   // within range; not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11148,                       D2COMMON,    -11148,   0,        TYPED(int32_t MRVN_STDCALL(Inventory* inventory, Unit* item, int32_t x, int32_t y, int32_t grid, Unit** occupant, int32_t* spare, int32_t page))) // not confirmed against the host: 1 when the footprint at the cell holds no item; the occupant is the item at the cell
MRVN_THUNK(D2COMMON_Ord11156,                       D2COMMON,    -11156,   0,        TYPED(HirelingRecord* MRVN_STDCALL(int32_t expansion, int32_t hirelingId, int32_t level))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11157,                       D2COMMON,    -11157,   0,        TYPED(int32_t MRVN_STDCALL(Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2COMMON_Ord11160,                       D2COMMON,    -11160,   0,        TYPED(int32_t MRVN_STDCALL(Unit* item, int32_t flags)))   // non-zero when the item has its stat list; not confirmed against the host
MRVN_THUNK(D2COMMON_Off26F0,                        D2COMMON,    0x26F0,   0,        TYPED(uint32_t MRVN_CDECL(uint32_t a, uint32_t b, uint32_t value)))   // not confirmed against the host: its caller removes the three values
MRVN_THUNK(D2COMMON_Off252DB,                       D2COMMON,    0x252DB,  0,        UNTYPED)
MRVN_THUNK(D2COMMON_Off321C0,                       D2COMMON,    0x321C0,  0,        TYPED(int32_t MRVN_STDCALL(Unit* unit)))   // 1 keeps a wall's first missile; not confirmed against the host: stdcall
MRVN_THUNK(D2COMMON_Off39CE0,                       D2COMMON,    0x39CE0,  0,        TYPED(int32_t MRVN_STDCALL(int32_t value, Unit* unit)))   // stdcall: not confirmed against the host
MRVN_THUNK(D2COMMON_Off3E980,                       D2COMMON,    0x3E980,  0x1ADC0,  TYPED(ObjectClassRecord* MRVN_STDCALL(int32_t classId)))
MRVN_THUNK(D2COMMON_Off4EC50,                       D2COMMON,    0x4EC50,  0,        TYPED(int32_t MRVN_STDCALL(int32_t skillId)))   // not confirmed against the host: the sequence kind of a skill
MRVN_CELL (D2COMMON_ScaleValue,                     D2COMMON,    0x11E0,   0,        UNTYPED)
MRVN_CELL (D2COMMON_GetInventoryGrid,               D2COMMON,    0x1E1B0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_GetItemPrice,                   D2COMMON,    0x28E80,  0,        UNTYPED)
MRVN_CELL (D2COMMON_GetUnitAttackRateBase,          D2COMMON,    0x323E0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_FindStatListEntry,              D2COMMON,    0x382B0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_GetStatValueWithCostRecord,     D2COMMON,    0x38A80,  0,        UNTYPED)
MRVN_CELL (D2COMMON_GetStatBaseValue,               D2COMMON,    0x38CD0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_ApplyItemPropertyStat,          D2COMMON,    0x475E0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_DataTables,                     D2COMMON,    0x99E1C,  0xA33F0,  UNTYPED)
MRVN_CELL (D2COMMON_ItemPropertyFunctionTable,      D2COMMON,    0x9B0C8,  0,        TYPED(ItemPropertyFunction*))
MRVN_CELL (D2COMMON_BeltGridLayout,                 D2COMMON,    0x9D390,  0,        TYPED(InventoryLayout))
MRVN_CELL (D2COMMON_PlayerClassGridKindCount,       D2COMMON,    0x9EFE4,  0,        TYPED(int32_t))   // not confirmed against the host
MRVN_CELL (D2COMMON_PlayerClassGridKinds,           D2COMMON,    0x9EFE8,  0,        TYPED(ClassGridKind))   // not confirmed against the host
MRVN_CELL (D2COMMON_InventoryLayoutCount,           D2COMMON,    0x9FA58,  0,        UNTYPED)
MRVN_CELL (D2COMMON_InventoryLayouts,               D2COMMON,    0x9FA5C,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off21640,                       D2COMMON,    0x21640,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off218A0,                       D2COMMON,    0x218A0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off28850,                       D2COMMON,    0x28850,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off2C630,                       D2COMMON,    0x2C630,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off2E790,                       D2COMMON,    0x2E790,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off2E840,                       D2COMMON,    0x2E840,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off2F100,                       D2COMMON,    0x2F100,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off376F0,                       D2COMMON,    0x376F0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off38940,                       D2COMMON,    0x38940,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off39F70,                       D2COMMON,    0x39F70,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off3BDD0,                       D2COMMON,    0x3BDD0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off42CE0,                       D2COMMON,    0x42CE0,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off4F870,                       D2COMMON,    0x4F870,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off6AB20,                       D2COMMON,    0x6AB20,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off7C270,                       D2COMMON,    0x7C270,  0,        UNTYPED)
MRVN_CELL (D2COMMON_Off94608,                       D2COMMON,    0x94608,  0,        UNTYPED)
MRVN_CELL (D2COMMON_OffA1420,                       D2COMMON,    0xA1420,  0,        TYPED(const int32_t*))   // a pointer to 32-bit entries: not confirmed against the host
MRVN_CELL (D2COMMON_OffA1424,                       D2COMMON,    0xA1424,  0,        TYPED(int32_t))

// D2GFX
MRVN_THUNK(D2GFX_SetScreenShift,                    D2GFX,       -10006,   0,        UNTYPED)
// The draw routines' argument lists are their callers'; stdcall is not confirmed against the host.
MRVN_THUNK(D2GFX_DrawLine,                          D2GFX,       -10010,   -10013,   TYPED(void MRVN_STDCALL(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t alpha)))
MRVN_THUNK(D2GFX_DrawRectangle,                     D2GFX,       -10014,   -10028,   TYPED(void MRVN_STDCALL(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t mode)))
MRVN_THUNK(D2GFX_DrawImage,                         D2GFX,       -10041,   0,        TYPED(void MRVN_STDCALL(ImageFrame* frame, int32_t x, int32_t y, int32_t colour, int32_t mode, int32_t colourShift)))
MRVN_THUNK(D2GFX_GetWindowHandle,                   D2GFX,       -10048,   -10007,   UNTYPED)
MRVN_THUNK(D2GFX_Ord10019,                          D2GFX,       -10019,   0,        TYPED(void MRVN_STDCALL(ImageFrame* frame, int32_t x, int32_t y, int32_t colour, int32_t mode, int32_t effect)))
MRVN_THUNK(D2GFX_Ord10036,                          D2GFX,       -10036,   0,        UNTYPED)
MRVN_THUNK(D2GFX_Ord10062,                          D2GFX,       -10062,   0,        TYPED(void MRVN_STDCALL(int32_t value)))   // convention not confirmed against the host
MRVN_THUNK(D2GFX_Ord10082,                          D2GFX,       -10082,   0,        UNTYPED)

// D2LANG
MRVN_THUNK(D2LANG_GetStringByIndex,                 D2LANG,      -10003,   -10004,   TYPED(const char16_t* MRVN_FASTCALL(int32_t stringId)))
MRVN_THUNK(D2LANG_LoadStrings,                      D2LANG,      -10008,   0,        UNTYPED)
MRVN_THUNK(D2LANG_GetStringIndex,                   D2LANG,      -10010,   0,        TYPED(uint16_t MRVN_FASTCALL(const char* key))) // not confirmed against the host: the key in ecx, as the key look-up; the index a 16-bit word
MRVN_THUNK(D2LANG_GetStringByKey,                   D2LANG,      -10011,   0,        TYPED(const char16_t* MRVN_FASTCALL(const char* key)))
MRVN_THUNK(D2LANG_AppendText,                       D2LANG,      0xAFE0,   0,        UNTYPED)
MRVN_THUNK(D2LANG_Ord10004,                         D2LANG,      -10004,   0,        UNTYPED)

// D2WIN
MRVN_THUNK(D2WIN_SetControlText,                    D2WIN,       -10000,   0,        TYPED(void MRVN_STDCALL(WinControl* control, const char16_t* text, int32_t colour, int32_t a4, int32_t a5)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_IsButtonChecked,                   D2WIN,       -10003,   0,        UNTYPED)
MRVN_THUNK(D2WIN_SetTextBoxText,                    D2WIN,       -10020,   0,        TYPED(void MRVN_STDCALL(WinControl* box, const char16_t* text)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_GetTextWidth,                      D2WIN,       -10028,   0,        TYPED(int32_t MRVN_FASTCALL(const char16_t* text)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_DestroyTextBox,                    D2WIN,       -10041,   0,        TYPED(void MRVN_STDCALL(WinControl* box)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_CreateButton,                      D2WIN,       -10068,   0,        TYPED(WinControl* MRVN_STDCALL(int32_t x, int32_t y, int32_t width, int32_t height, void* image, WinButtonHandler* onClick, int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_SetButtonChecked,                  D2WIN,       -10097,   0,        TYPED(void MRVN_STDCALL(WinControl* button, int32_t checked)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_DrawText,                          D2WIN,       -10150,   -10076,   TYPED(void MRVN_FASTCALL(const char16_t* text, int32_t x, int32_t y, int32_t colour, int32_t last)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_DestroyButton,                     D2WIN,       -10155,   0,        TYPED(void MRVN_STDCALL(WinControl* button)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_GetTextSize,                       D2WIN,       -10177,   -10179,   TYPED(int32_t MRVN_FASTCALL(const char16_t* text, int32_t* width, int32_t* fontFile)))   // fastcall, pixels of the current font (the font file through the last pointer): not confirmed against the host
MRVN_THUNK(D2WIN_SetTextFont,                       D2WIN,       -10184,   -10047,   TYPED(int32_t MRVN_FASTCALL(int32_t font)))   // gives the previous font; fastcall not confirmed against the host
// The palette index nearest a colour; stdcall is not confirmed against the host.
MRVN_THUNK(D2WIN_MixRgb,                            D2WIN,       -10190,   0,        TYPED(uint8_t MRVN_STDCALL(uint8_t red, uint8_t green, uint8_t blue)))
MRVN_THUNK(D2WIN_SetButtonText,                     D2WIN,       -10192,   0,        TYPED(void MRVN_STDCALL(WinControl* button, const char16_t* text)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_CreateTextBox,                     D2WIN,       -10204,   0,        TYPED(WinControl* MRVN_STDCALL(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_Ord10042,                          D2WIN,       -10042,   -10007,   TYPED(void MRVN_STDCALL(WinControl* control, int32_t value)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_Ord10085,                          D2WIN,       -10085,   0,        TYPED(void MRVN_FASTCALL(const char16_t* text, int32_t x, int32_t y, int32_t colour, int32_t last)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_Ord10098,                          D2WIN,       -10098,   0,        TYPED(uint32_t MRVN_STDCALL(uint32_t value)))   // convention not confirmed against the host
MRVN_THUNK(D2WIN_Ord10187,                          D2WIN,       -10187,   0,        UNTYPED)
MRVN_THUNK(D2WIN_OffF2D0,                           D2WIN,       0xF2D0,   0,        TYPED(uint32_t MRVN_FASTCALL(uint32_t option)))   // not confirmed against the host: the option in ecx, as at the sites that call it
MRVN_THUNK(D2WIN_Off18490,                          D2WIN,       0x18490,  0xE5F0,   TYPED(uint32_t MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_CELL (D2WIN_LoadArchive,                       D2WIN,       0x7E60,   0,        UNTYPED)

// D2NET
// The argument list and convention are not confirmed against the host.
MRVN_THUNK(D2NET_SendToServer,                      D2NET,       -10024,   -10015,   TYPED(int32_t MRVN_STDCALL(uint32_t size, int32_t unused, const uint8_t* bytes)))
MRVN_CELL (D2NET_ServerPacketSizeTable,             D2NET,       0xA900,   0,        UNTYPED)
MRVN_CELL (D2NET_ClientPacketSizeTable,             D2NET,       0xABD8,   0,        UNTYPED)

// D2GAME
MRVN_THUNK(D2GAME_GetUnitX,                         D2GAME,      0x1100,   0,        TYPED(int32_t MRVN_FASTCALL(Unit* unit)))   // convention not confirmed against the host
MRVN_THUNK(D2GAME_GetUnitY,                         D2GAME,      0x1130,   0,        TYPED(int32_t MRVN_FASTCALL(Unit* unit)))   // convention not confirmed against the host
MRVN_THUNK(D2GAME_SeedRandomNext,                   D2GAME,      0x1160,   0,        TYPED(uint32_t MRVN_FASTCALL(uint32_t* seed))) // not confirmed against the host: the seed pair alone, in ecx
MRVN_THUNK(D2GAME_CreateItem,                       D2GAME,      0x11490,  0,        TYPED(Unit* MRVN_FASTCALL(GameInstance* game, ItemCreateRecord* request, int32_t value))) // not confirmed against the host: fastcall
MRVN_THUNK(D2GAME_DropTreasureClass,                D2GAME,      0x12380,  0,        TYPED(int32_t MRVN_THISCALL(DataTables* tables, GameInstance* game, Unit* source, Unit* player, TreasureClassRecord* record, int32_t quality, int32_t value, int32_t zero, Unit** items, int32_t* count, int32_t last))) // not confirmed against the host: the data tables in ecx; the items out, the result the number dropped
MRVN_THUNK(D2GAME_MonsterAiEntry93,                 D2GAME,      0x16270,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry120,                D2GAME,      0x17CB0,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry115,                D2GAME,      0x18730,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry114,                D2GAME,      0x18A90,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry89,                 D2GAME,      0x18CE0,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry32,                 D2GAME,      0x1DB40,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry61,                 D2GAME,      0x1DD40,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_UnitEventEntry25,                 D2GAME,      0x44600,  0,        TYPED(UnitEventFunction))
MRVN_THUNK(D2GAME_UnitEventEntry22,                 D2GAME,      0x4DFE0,  0,        TYPED(UnitEventFunction))
MRVN_THUNK(D2GAME_UnitEventEntry27,                 D2GAME,      0x4EF70,  0,        TYPED(UnitEventFunction))
MRVN_THUNK(D2GAME_SkillDoEntry57,                   D2GAME,      0x51540,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_SkillDoEntry56,                   D2GAME,      0x51750,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_ShrineEntry6,                     D2GAME,      0x6ABB0,  0,        TYPED(ShrineFunction))
MRVN_THUNK(D2GAME_ShrineEntry14,                    D2GAME,      0x6AC30,  0,        TYPED(ShrineFunction))
MRVN_THUNK(D2GAME_ShrineEntry7,                     D2GAME,      0x6ACE0,  0,        TYPED(ShrineFunction))
MRVN_THUNK(D2GAME_ObjectOperateEntry15,             D2GAME,      0x6D0F0,  0,        TYPED(ObjectOperateFunction))
MRVN_THUNK(D2GAME_ObjectOperateEntry4,              D2GAME,      0x6F040,  0,        TYPED(ObjectOperateFunction))
MRVN_THUNK(D2GAME_CreateMissile,                    D2GAME,      0x6F930,  0,        TYPED(Unit* MRVN_FASTCALL(GameInstance* game, MissileCreateRecord* request))) // not confirmed against the host: fastcall
MRVN_THUNK(D2GAME_MonsterAiEntry87,                 D2GAME,      0x7BF50,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry45,                 D2GAME,      0x7CFD0,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry72,                 D2GAME,      0x7DF00,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry47,                 D2GAME,      0x7F370,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry25,                 D2GAME,      0x80F20,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry6,                  D2GAME,      0x83130,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry7,                  D2GAME,      0x83CE0,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry71,                 D2GAME,      0x83FE0,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry53,                 D2GAME,      0x85780,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry50,                 D2GAME,      0x85B60,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry35,                 D2GAME,      0x864A0,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry49,                 D2GAME,      0x87E60,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry22,                 D2GAME,      0x88380,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_AddTimedEvent,                    D2GAME,      0x8EA80,  0,        TYPED(TimedEvent* MRVN_FASTCALL(GameInstance* game, Unit* unit, int32_t kind, uint32_t frame, TimedEventCallback* callback, int32_t parameter1, int32_t parameter2)))
MRVN_THUNK(D2GAME_SkillDoEntry54,                   D2GAME,      0x934A0,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_SkillDoEntry39,                   D2GAME,      0x94970,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_SkillDoEntry47,                   D2GAME,      0x94B10,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_SkillDoEntry143,                  D2GAME,      0x94E60,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_OffA28F0,                         D2GAME,      0xA28F0,  0,        TYPED(Unit* MRVN_STDCALL(GameInstance* game, int32_t missile, Unit* source, int32_t skill, int32_t level, int32_t a, int32_t b, int32_t x, int32_t y, int32_t c)))   // a missile unit or null; not confirmed against the host: stdcall
MRVN_THUNK(D2GAME_MonsterAiEntry99,                 D2GAME,      0xA5580,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry141,                D2GAME,      0xA5D70,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry133,                D2GAME,      0xA7530,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry51,                 D2GAME,      0xA9610,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_UnitEventEntry7,                  D2GAME,      0xACE60,  0,        TYPED(UnitEventFunction))
MRVN_THUNK(D2GAME_UnitEventEntry19,                 D2GAME,      0xAD2A0,  0,        TYPED(UnitEventFunction))
MRVN_THUNK(D2GAME_SkillDoEntry113,                  D2GAME,      0xADFA0,  0,        TYPED(SkillFunction))
MRVN_THUNK(D2GAME_MonsterAiEntry135,                D2GAME,      0xB8610,  0,        TYPED(MonsterAiFunction))
MRVN_THUNK(D2GAME_HandleChatPacket,                 D2GAME,      0xCDBB0,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size)))
MRVN_THUNK(D2GAME_HandleClientPacket2E,             D2GAME,      0xCE520,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size)))
MRVN_THUNK(D2GAME_AddWeaponDamage,                  D2GAME,      0xDD450,  0,        TYPED(void MRVN_FASTCALL(GameInstance* game, Unit* attacker, Unit* target, DamageRecord* damage, int32_t flag, int32_t weight))) // not confirmed against the host: fastcall, no result
MRVN_THUNK(D2GAME_ApplySkillHit,                    D2GAME,      0xDED30,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* caster, Unit* target))) // not confirmed against the host: fastcall
MRVN_THUNK(D2GAME_MonsterMoveTo,                    D2GAME,      0xF2540,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* monster, Unit* target, int32_t mode, int32_t x, int32_t y, int32_t value7, int32_t pathFlags))) // not confirmed against the host: fastcall
MRVN_THUNK(D2GAME_Off23CA0,                         D2GAME,      0x23CA0,  0,        UNTYPED)
MRVN_THUNK(D2GAME_Off27130,                         D2GAME,      0x27130,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* caster, Unit* unit))) // not confirmed against the host: its values
MRVN_THUNK(D2GAME_Off2C120,                         D2GAME,      0x2C120,  0,        TYPED(uint32_t MRVN_STDCALL(GameInstance* game, ClientRecord* client))) // a player entering: its call at D2Game+0x2DB2E pushes two values that the routine removes
MRVN_THUNK(D2GAME_Off372C0,                         D2GAME,      0x372C0,  0,        TYPED(Unit* MRVN_STDCALL(Unit* unit)))   // the wielded weapon or null; not confirmed against the host
MRVN_THUNK(D2GAME_Off38E60,                         D2GAME,      0x38E60,  0,        UNTYPED)
MRVN_THUNK(D2GAME_Off42EC0,                         D2GAME,      0x42EC0,  0,        TYPED(AreaCallback)) // an area callback of the host's; the type is the mod's callback type
MRVN_THUNK(D2GAME_Off47A20,                         D2GAME,      0x47A20,  0,        TYPED(int32_t MRVN_STDCALL(GameInstance* game, Room* room)))   // room population: its caller pushes both and leaves them to it; the result's use is not confirmed against the host
MRVN_THUNK(D2GAME_Off4F370,                         D2GAME,      0x4F370,  0,        TYPED(AreaCallback)) // the host's burst callback, handed to the radius walk by address; the type is the mod's callback type
MRVN_THUNK(D2GAME_Off4F970,                         D2GAME,      0x4F970,  0,        TYPED(uint32_t MRVN_FASTCALL(GameInstance* game, Unit* owner, Unit* pet, int32_t skillId, int32_t skillLevel, int32_t value))) // the host's pet-add routine; fastcall as the project's D2Game routines, not confirmed against the host
MRVN_THUNK(D2GAME_Off50250,                         D2GAME,      0x50250,  0,        TYPED(void MRVN_FASTCALL(Unit* unit, void* curseBlock))) // not confirmed against the host
MRVN_THUNK(D2GAME_Off6B070,                         D2GAME,      0x6B070,  0,        TYPED(int32_t MRVN_STDCALL(GameInstance* game, Unit* unit, int32_t itemRecord, Unit* item))) // not confirmed against the host: stdcall
MRVN_THUNK(D2GAME_Off6B570,                         D2GAME,      0x6B570,  0,        TYPED(int32_t MRVN_STDCALL(ObjectOperateRecord* operate, int32_t value))) // the chest drop: stdcall, two values (8 bytes)
MRVN_THUNK(D2GAME_Off72220,                         D2GAME,      0x72220,  0,        TYPED(Unit* MRVN_STDCALL(GameInstance* game, Unit* player, CubeRecipe* recipe, void* matchedSet)))   // creates a recipe's output; stdcall not confirmed against the host
MRVN_THUNK(D2GAME_Off75680,                         D2GAME,      0x75680,  0,        TYPED(void MRVN_FASTCALL(GameInstance* game, Unit* monster, int32_t zero, MonsterDropRequest* request))) // not confirmed against the host
MRVN_THUNK(D2GAME_Off75E10,                         D2GAME,      0x75E10,  0,        TYPED(int32_t MRVN_STDCALL(GameInstance* game, HostRequest* request, int32_t value))) // not confirmed against the host: stdcall, the result not read
MRVN_THUNK(D2GAME_Off76270,                         D2GAME,      0x76270,  0,        TYPED(MonsterDeathFunction))
MRVN_THUNK(D2GAME_Off782F0,                         D2GAME,      0x782F0,  0,        UNTYPED)   // reached only by a jump with the host caller's own arguments: its layout is not known
MRVN_THUNK(D2GAME_Off78550,                         D2GAME,      0x78550,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* unit, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e))) // not confirmed against the host: fastcall, game and unit, five stack values
MRVN_THUNK(D2GAME_Off79210,                         D2GAME,      0x79210,  0,        TYPED(int32_t MRVN_STDCALL(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Room* room)))   // not confirmed against the host: stdcall, five values, the last a room
MRVN_THUNK(D2GAME_Off79730,                         D2GAME,      0x79730,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* unit, uint32_t a, uint32_t b, uint32_t c))) // the host's death routine (the call at D2Game+0x798FE, the pointer at +0xFA480); fastcall with three stack values, not confirmed against the host
MRVN_THUNK(D2GAME_Off79A60,                         D2GAME,      0x79A60,  0,        TYPED(int32_t MRVN_FASTCALL(int32_t a, int32_t b, int32_t c)))   // the slot +0xFBBA0's host value, fastcall as the slot; not confirmed against the host
MRVN_THUNK(D2GAME_Off79B10,                         D2GAME,      0x79B10,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* unit, int32_t a, int32_t b)))   // the slot +0xFBB80's host value, the slot's convention; the result is handed back (not confirmed against the host)
MRVN_THUNK(D2GAME_Off7B0A0,                         D2GAME,      0x7B0A0,  0,        UNTYPED)
MRVN_THUNK(D2GAME_Off8B710,                         D2GAME,      0x8B710,  0,        TYPED(void MRVN_FASTCALL(ClientRecord* client, int32_t side, int32_t skillId, int32_t value))) // not confirmed against the host
MRVN_THUNK(D2GAME_Off90F00,                         D2GAME,      0x90F00,  0,        UNTYPED)
MRVN_THUNK(D2GAME_Off93340,                         D2GAME,      0x93340,  0,        TYPED(SkillFunction)) // called as the do table calls its entries; not confirmed against the host
MRVN_THUNK(D2GAME_Off96FA0,                         D2GAME,      0x96FA0,  0,        TYPED(void MRVN_FASTCALL(GameInstance* game, Unit* unit))) // not confirmed against the host
MRVN_THUNK(D2GAME_Off97B50,                         D2GAME,      0x97B50,  0,        TYPED(void MRVN_FASTCALL(GameInstance* game, Unit* player, int32_t petId, int32_t flag))) // not confirmed against the host
MRVN_THUNK(D2GAME_Off9ED70,                         D2GAME,      0x9ED70,  0,        TYPED(int32_t MRVN_STDCALL(AreaRecord* sweep, Unit* unit))) // a host area callback (AreaCallback), handed to the radius walk by address
MRVN_THUNK(D2GAME_Off9EFE0,                         D2GAME,      0x9EFE0,  0,        TYPED(void MRVN_FASTCALL(DamageRecord* damage, int32_t element, int32_t amount, int32_t length))) // not confirmed against the host: fastcall, the values in the order they are named
MRVN_THUNK(D2GAME_Off9F7A0,                         D2GAME,      0x9F7A0,  0,        UNTYPED)
MRVN_THUNK(D2GAME_OffA0AD0,                         D2GAME,      0xA0AD0,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, int32_t zero, int32_t kind, Unit* caster, int32_t radius, void* callback, void* block))) // the host's curse sweep; not confirmed against the host: fastcall
MRVN_THUNK(D2GAME_OffA1210,                         D2GAME,      0xA1210,  0,        TYPED(AreaCallback)) // the host's area hit, an area callback; the type is the mod's callback type
MRVN_THUNK(D2GAME_OffA22E0,                         D2GAME,      0xA22E0,  0,        TYPED(Unit* MRVN_STDCALL(GameInstance* game, Unit* portal, int32_t targetLevel, int32_t value))) // not confirmed against the host: the paired portal made in the target level
MRVN_THUNK(D2GAME_OffA37D0,                         D2GAME,      0xA37D0,  0,        TYPED(void MRVN_FASTCALL(GameInstance* game, Unit* unit, int32_t a, int32_t skill)))   // the slot +0xFBC38's host value; the slot's convention
MRVN_THUNK(D2GAME_OffAC940,                         D2GAME,      0xAC940,  0,        TYPED(int32_t MRVN_FASTCALL(const int32_t* increments, int32_t level)))   // the level-banded sum of five increments; the array in ecx, the level in edx
MRVN_THUNK(D2GAME_OffAE6D0,                         D2GAME,      0xAE6D0,  0,        TYPED(ItemUseFunction))   // the host's item-use entry 11, in the table's convention
MRVN_THUNK(D2GAME_OffAEDC0,                         D2GAME,      0xAEDC0,  0,        TYPED(ItemUseFunction))   // the host's item-use entry 7, in the table's convention
MRVN_THUNK(D2GAME_OffAF450,                         D2GAME,      0xAF450,  0,        TYPED(ItemUseFunction))   // the host's item-use entry 5, in the table's convention
MRVN_THUNK(D2GAME_OffB1660,                         D2GAME,      0xB1660,  0,        TYPED(int32_t MRVN_FASTCALL(uint32_t a, uint32_t b, Unit* unit, int32_t value))) // the town-area unit rule's host routine, reached through the pointer at D2Game+0xFB5B4; fastcall with two stack values, not confirmed against the host
MRVN_THUNK(D2GAME_OffBF2E0,                         D2GAME,      0xBF2E0,  0,        TYPED(void MRVN_STDCALL(GameInstance* game, uint32_t value, Unit* player, VendorStockState* state)))   // the store's stock; no convention is stated: stdcall with four values and no result, not confirmed against the host. The PvP stock hook takes this type too
MRVN_THUNK(D2GAME_OffC00C0,                         D2GAME,      0xC00C0,  0,        TYPED(uint32_t MRVN_THISCALL(void* self, const void* table, uint32_t a, uint32_t b, uint32_t c)))   // not confirmed against the host: thiscall, ecx and four stack values
MRVN_THUNK(D2GAME_OffCF380,                         D2GAME,      0xCF380,  0,        TYPED(int32_t MRVN_FASTCALL(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size)))
MRVN_THUNK(D2GAME_OffD1780,                         D2GAME,      0xD1780,  0,        UNTYPED)
MRVN_THUNK(D2GAME_OffD1790,                         D2GAME,      0xD1790,  0,        UNTYPED)
MRVN_THUNK(D2GAME_OffD29F0,                         D2GAME,      0xD29F0,  0,        TYPED(void MRVN_STDCALL(Unit* player)))   // not confirmed against the host: stdcall, the player alone, no result read
MRVN_THUNK(D2GAME_OffD51A0,                         D2GAME,      0xD51A0,  0,        TYPED(uint32_t MRVN_STDCALL(GameInstance* game, Unit* unit, uint32_t value)))   // not confirmed against the host: stdcall, three stack values as the site passes them
MRVN_THUNK(D2GAME_OffD76A0,                         D2GAME,      0xD76A0,  0,        TYPED(int32_t MRVN_FASTCALL(const char* file, int32_t line, GameInstance* game, Unit* owner, int32_t itemId, int32_t x, int32_t y, int32_t a, int32_t b, Inventory* store)))   // hands a new item over (non-zero when done): a source tag in ecx, a line in edx, eight stack values
MRVN_THUNK(D2GAME_OffD9470,                         D2GAME,      0xD9470,  0,        TYPED(void MRVN_STDCALL(GameInstance* game, Unit* item, uint32_t packedStat, uint32_t fourth, uint32_t last)))   // not confirmed against the host: stdcall, no result
MRVN_THUNK(D2GAME_OffDAED0,                         D2GAME,      0xDAED0,  0,        UNTYPED)
MRVN_THUNK(D2GAME_OffE1D90,                         D2GAME,      0xE1D90,  0,        TYPED(Unit* MRVN_FASTCALL(int32_t unitType, int32_t classId, int32_t x, int32_t y, GameInstance* game, Room* room, int32_t value1, int32_t mode, int32_t value2))) // not confirmed against the host: the unit type in ecx, the class in edx, seven stack values removed by the routine
MRVN_THUNK(D2GAME_OffE20A0,                         D2GAME,      0xE20A0,  0,        TYPED(void MRVN_STDCALL(GameInstance* game, Unit* item))) // not confirmed against the host: frees an item that was not placed; no result
MRVN_THUNK(D2GAME_OffE2240,                         D2GAME,      0xE2240,  0,        TYPED(void MRVN_FASTCALL(Unit* unit, int32_t value)))   // not confirmed against the host: fastcall, no result
MRVN_THUNK(D2GAME_OffEBE70,                         D2GAME,      0xEBE70,  0,        TYPED(uint32_t MRVN_STDCALL(uint32_t game, uint32_t player, uint32_t cursorPlace, uint32_t end)))   // a save step; stdcall and its values not confirmed against the host
MRVN_THUNK(D2GAME_OffEC260,                         D2GAME,      0xEC260,  0,        TYPED(uint32_t MRVN_STDCALL(uint32_t game, uint32_t player, uint32_t cursorPlace, uint32_t end, uint32_t a, uint32_t b)))   // a save step of the item lists; stdcall and its values not confirmed against the host
MRVN_THUNK(D2GAME_OffECF30,                         D2GAME,      0xECF30,  0,        TYPED(uint32_t MRVN_STDCALL(uint32_t game, uint32_t player, uint32_t cursorPlace, uint32_t end)))   // a load step; stdcall and its values not confirmed against the host
MRVN_THUNK(D2GAME_OffEEF10,                         D2GAME,      0xEEF10,  0,        UNTYPED)
MRVN_THUNK(D2GAME_OffEF650,                         D2GAME,      0xEF650,  0,        TYPED(Unit* MRVN_FASTCALL(int32_t monsterClass, int32_t mode, GameInstance* game, Room* room, int32_t x, int32_t y, int32_t value7, int32_t value8))) // class and mode in ecx and edx; the unit made or null
MRVN_THUNK(D2GAME_OffF42D0,                         D2GAME,      0xF42D0,  0,        TYPED(int32_t MRVN_STDCALL(uint32_t a, Unit* object, Unit* unit, int32_t b))) // not confirmed against the host: no caller states the register use; stdcall
MRVN_CELL (D2GAME_SeedRandomPercent,                D2GAME,      0x1180,   0,        UNTYPED)
MRVN_CELL (D2GAME_SeedRandom,                       D2GAME,      0x11D0,   0,        UNTYPED)
MRVN_CELL (D2GAME_FindRoomAt,                       D2GAME,      0x1280,   0,        UNTYPED)
MRVN_CELL (D2GAME_SeedRandomBetween,                D2GAME,      0x1480,   0,        UNTYPED)
MRVN_CELL (D2GAME_CreateItemByRecord,               D2GAME,      0x11980,  0,        UNTYPED)
MRVN_CELL (D2GAME_MoveUnitToUnit,                   D2GAME,      0x1CAE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_DropItemByCode,                   D2GAME,      0x36470,  0,        UNTYPED)
MRVN_CELL (D2GAME_SpawnMonster,                     D2GAME,      0x47CF0,  0,        UNTYPED)
MRVN_CELL (D2GAME_SetSummonLevel,                   D2GAME,      0x4E2A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_SendPacketToClient,               D2GAME,      0x8A3E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_SendUnitStatUpdate,               D2GAME,      0x8B010,  0,        UNTYPED)
MRVN_CELL (D2GAME_RemoveTimedEvent,                 D2GAME,      0x8E6F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_FindNpcRecord,                    D2GAME,      0x8F5C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_GetSkillSpawnClass,               D2GAME,      0x91340,  0,        UNTYPED)
MRVN_CELL (D2GAME_AddSkillDamage,                   D2GAME,      0x9F210,  0,        UNTYPED)
MRVN_CELL (D2GAME_GetSkillTargetXY,                 D2GAME,      0x9FA30,  0,        UNTYPED)
MRVN_CELL (D2GAME_ForEachUnitInRadius,              D2GAME,      0xA0C70,  0,        UNTYPED)
MRVN_CELL (D2GAME_DealDamage,                       D2GAME,      0xA10B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_CreateSummon,                     D2GAME,      0xA3610,  0,        UNTYPED)
MRVN_CELL (D2GAME_FindHitRecord,                    D2GAME,      0xDAA90,  0,        UNTYPED)
MRVN_CELL (D2GAME_ApplyDamage,                      D2GAME,      0xDCF20,  0,        UNTYPED)
MRVN_CELL (D2GAME_PrepareSkillDamage,               D2GAME,      0xDDDE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_PreApplyDamage,                   D2GAME,      0xDE0C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_GetUnitPartyId,                   D2GAME,      0xDFA60,  0,        UNTYPED)
MRVN_CELL (D2GAME_IsUnitDead,                       D2GAME,      0xDFA90,  0,        UNTYPED)
MRVN_CELL (D2GAME_FindUnit,                         D2GAME,      0xE03A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_RefreshPathTarget,                D2GAME,      0xE07A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_CanAttackTarget,                  D2GAME,      0xE0A60,  0,        UNTYPED)
MRVN_CELL (D2GAME_TeleportUnit,                     D2GAME,      0xE19C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_MonsterSetAiDelay,                D2GAME,      0xF20C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_MonsterIdle,                      D2GAME,      0xF22C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_MonsterUseSkill,                  D2GAME,      0xF2380,  0,        UNTYPED)
MRVN_CELL (D2GAME_HigherLevelScaleTable,            D2GAME,      0xFA01C,  0,        TYPED(const int32_t)) // 11 factors in 1/256, index 0 to 10: the gainer at or above the victim's level
MRVN_CELL (D2GAME_LowerLevelScaleTable,             D2GAME,      0xFA048,  0,        TYPED(const int32_t)) // 11 factors in 1/256, index 0 to 10: the gainer below the victim's level
MRVN_CELL (D2GAME_ShrineFunctionTable,              D2GAME,      0xFA5F8,  0,        TYPED(ShrineFunction*)) // 12-byte records: the function at +0 (entry 3 n)
MRVN_CELL (D2GAME_DirectionVectorY,                 D2GAME,      0xFB770,  0,        TYPED(const int32_t)) // 64 entries, one per direction
MRVN_CELL (D2GAME_DirectionVectorX,                 D2GAME,      0xFB870,  0,        TYPED(const int32_t)) // 64 entries, one per direction
MRVN_CELL (D2GAME_DamageTypeTable,                  D2GAME,      0x102AB0, 0,        TYPED(DamageElementEntry)) // 12 records
MRVN_CELL (D2GAME_SkillStartFunctionTable,          D2GAME,      0x107338, 0,        TYPED(SkillFunction*))
MRVN_CELL (D2GAME_SkillDoFunctionTable,             D2GAME,      0x1074A8, 0,        TYPED(SkillDoFunction* const)) // the table's first entry; indexes below kSkillDoFunctions
MRVN_CELL (D2GAME_UnitEventFunctionTable,           D2GAME,      0x1077A8, 0,        TYPED(const uint32_t)) // the table's entries as 32-bit values (entry n at + 4 n)
MRVN_CELL (D2GAME_ObjectOperateFunctionTable,       D2GAME,      0x107BB8, 0,        TYPED(ObjectOperateFunction*))
MRVN_CELL (D2GAME_MissileServerHitFunctionTable,    D2GAME,      0x10DA48, 0,        TYPED(MissileHitFunction*))
MRVN_CELL (D2GAME_MissileServerDamageFunctionTable, D2GAME,      0x10DB68, 0,        TYPED(MissileDamageFunction*))
MRVN_CELL (D2GAME_MonsterAiTable,                   D2GAME,      0x10E788, 0,        TYPED(MonsterAiFunction*)) // 16-byte rows: the turn function at +8 (entry 4 n + 2)
MRVN_CELL (D2GAME_MonsterModEventTable,             D2GAME,      0x10F448, 0,        TYPED(MonsterModEventFunction*)) // six events per modifier id
MRVN_CELL (D2GAME_Off1320,                          D2GAME,      0x1320,   0,        UNTYPED)
MRVN_CELL (D2GAME_Off1420,                          D2GAME,      0x1420,   0,        UNTYPED)
MRVN_CELL (D2GAME_Off1560,                          D2GAME,      0x1560,   0,        UNTYPED)
MRVN_CELL (D2GAME_Off1620,                          D2GAME,      0x1620,   0,        UNTYPED)
MRVN_CELL (D2GAME_Off1740,                          D2GAME,      0x1740,   0,        UNTYPED)
MRVN_CELL (D2GAME_OffE5D0,                          D2GAME,      0xE5D0,   0,        UNTYPED)
MRVN_CELL (D2GAME_OffE930,                          D2GAME,      0xE930,   0,        UNTYPED)
MRVN_CELL (D2GAME_OffE990,                          D2GAME,      0xE990,   0,        UNTYPED)
MRVN_CELL (D2GAME_OffEBB0,                          D2GAME,      0xEBB0,   0,        UNTYPED)
MRVN_CELL (D2GAME_OffF2F0,                          D2GAME,      0xF2F0,   0,        UNTYPED)
MRVN_CELL (D2GAME_Off107E0,                         D2GAME,      0x107E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off11070,                         D2GAME,      0x11070,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off1C8A0,                         D2GAME,      0x1C8A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off1E140,                         D2GAME,      0x1E140,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off1EF50,                         D2GAME,      0x1EF50,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off1F2D0,                         D2GAME,      0x1F2D0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off1F600,                         D2GAME,      0x1F600,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off209B0,                         D2GAME,      0x209B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off21290,                         D2GAME,      0x21290,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off22920,                         D2GAME,      0x22920,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off232B0,                         D2GAME,      0x232B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off23AE0,                         D2GAME,      0x23AE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off248A0,                         D2GAME,      0x248A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off26A30,                         D2GAME,      0x26A30,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off28170,                         D2GAME,      0x28170,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off28740,                         D2GAME,      0x28740,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off2BF90,                         D2GAME,      0x2BF90,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off2CE20,                         D2GAME,      0x2CE20,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off2D090,                         D2GAME,      0x2D090,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off2E050,                         D2GAME,      0x2E050,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off2E830,                         D2GAME,      0x2E830,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off34B80,                         D2GAME,      0x34B80,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off37030,                         D2GAME,      0x37030,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off370E0,                         D2GAME,      0x370E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off38180,                         D2GAME,      0x38180,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off39B40,                         D2GAME,      0x39B40,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off3AFF0,                         D2GAME,      0x3AFF0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off441C0,                         D2GAME,      0x441C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off448E0,                         D2GAME,      0x448E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off46B20,                         D2GAME,      0x46B20,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off47880,                         D2GAME,      0x47880,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off48950,                         D2GAME,      0x48950,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off4B500,                         D2GAME,      0x4B500,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off4B7F0,                         D2GAME,      0x4B7F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off4DF20,                         D2GAME,      0x4DF20,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off4E180,                         D2GAME,      0x4E180,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off4EB50,                         D2GAME,      0x4EB50,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off70240,                         D2GAME,      0x70240,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off770E0,                         D2GAME,      0x770E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off777F0,                         D2GAME,      0x777F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off77E00,                         D2GAME,      0x77E00,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off78340,                         D2GAME,      0x78340,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off78610,                         D2GAME,      0x78610,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off7A0F0,                         D2GAME,      0x7A0F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off7A190,                         D2GAME,      0x7A190,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off7A440,                         D2GAME,      0x7A440,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off7AC50,                         D2GAME,      0x7AC50,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8D3D0,                         D2GAME,      0x8D3D0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8D5F0,                         D2GAME,      0x8D5F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8E2A0,                         D2GAME,      0x8E2A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8E490,                         D2GAME,      0x8E490,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8E680,                         D2GAME,      0x8E680,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8E810,                         D2GAME,      0x8E810,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8E900,                         D2GAME,      0x8E900,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8F620,                         D2GAME,      0x8F620,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off8F6C0,                         D2GAME,      0x8F6C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off91240,                         D2GAME,      0x91240,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off91B70,                         D2GAME,      0x91B70,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off91E30,                         D2GAME,      0x91E30,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off922A0,                         D2GAME,      0x922A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off92360,                         D2GAME,      0x92360,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off92A60,                         D2GAME,      0x92A60,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off92ED0,                         D2GAME,      0x92ED0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off93D60,                         D2GAME,      0x93D60,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off95D50,                         D2GAME,      0x95D50,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off96570,                         D2GAME,      0x96570,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off96600,                         D2GAME,      0x96600,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off967B0,                         D2GAME,      0x967B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off96A40,                         D2GAME,      0x96A40,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off96EA0,                         D2GAME,      0x96EA0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off97420,                         D2GAME,      0x97420,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off983B0,                         D2GAME,      0x983B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off98A70,                         D2GAME,      0x98A70,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off98E30,                         D2GAME,      0x98E30,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9B630,                         D2GAME,      0x9B630,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9C070,                         D2GAME,      0x9C070,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9CB30,                         D2GAME,      0x9CB30,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9E170,                         D2GAME,      0x9E170,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9E290,                         D2GAME,      0x9E290,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9E450,                         D2GAME,      0x9E450,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9E490,                         D2GAME,      0x9E490,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9EA30,                         D2GAME,      0x9EA30,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9F1A0,                         D2GAME,      0x9F1A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9F3B0,                         D2GAME,      0x9F3B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9F9A0,                         D2GAME,      0x9F9A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_Off9FAE0,                         D2GAME,      0x9FAE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA0000,                         D2GAME,      0xA0000,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA1280,                         D2GAME,      0xA1280,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA1880,                         D2GAME,      0xA1880,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA19A0,                         D2GAME,      0xA19A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA1D10,                         D2GAME,      0xA1D10,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA2DE0,                         D2GAME,      0xA2DE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA3120,                         D2GAME,      0xA3120,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA3D00,                         D2GAME,      0xA3D00,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffA3D60,                         D2GAME,      0xA3D60,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffAD050,                         D2GAME,      0xAD050,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffADB30,                         D2GAME,      0xADB30,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffAF5F0,                         D2GAME,      0xAF5F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffB31D0,                         D2GAME,      0xB31D0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBCA20,                         D2GAME,      0xBCA20,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBCC60,                         D2GAME,      0xBCC60,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBD880,                         D2GAME,      0xBD880,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBD920,                         D2GAME,      0xBD920,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBE2A0,                         D2GAME,      0xBE2A0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBEE30,                         D2GAME,      0xBEE30,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffBF810,                         D2GAME,      0xBF810,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffCB610,                         D2GAME,      0xCB610,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffCCE20,                         D2GAME,      0xCCE20,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffCECE0,                         D2GAME,      0xCECE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffD16B0,                         D2GAME,      0xD16B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffD24B0,                         D2GAME,      0xD24B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffD39B0,                         D2GAME,      0xD39B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffD4140,                         D2GAME,      0xD4140,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffD4670,                         D2GAME,      0xD4670,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffD6BC0,                         D2GAME,      0xD6BC0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDA350,                         D2GAME,      0xDA350,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDA540,                         D2GAME,      0xDA540,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDB1F0,                         D2GAME,      0xDB1F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDBA40,                         D2GAME,      0xDBA40,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDBED0,                         D2GAME,      0xDBED0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDC030,                         D2GAME,      0xDC030,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDC530,                         D2GAME,      0xDC530,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDCE70,                         D2GAME,      0xDCE70,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDDCB0,                         D2GAME,      0xDDCB0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDE6D0,                         D2GAME,      0xDE6D0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDF780,                         D2GAME,      0xDF780,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffDFDC0,                         D2GAME,      0xDFDC0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE00C0,                         D2GAME,      0xE00C0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE0110,                         D2GAME,      0xE0110,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE0210,                         D2GAME,      0xE0210,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE0310,                         D2GAME,      0xE0310,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE0460,                         D2GAME,      0xE0460,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE0570,                         D2GAME,      0xE0570,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE0660,                         D2GAME,      0xE0660,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE13B0,                         D2GAME,      0xE13B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE1610,                         D2GAME,      0xE1610,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffE2480,                         D2GAME,      0xE2480,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB090,                         D2GAME,      0xEB090,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB440,                         D2GAME,      0xEB440,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB4E0,                         D2GAME,      0xEB4E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB560,                         D2GAME,      0xEB560,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB610,                         D2GAME,      0xEB610,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB700,                         D2GAME,      0xEB700,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEB7B0,                         D2GAME,      0xEB7B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEBC40,                         D2GAME,      0xEBC40,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEBDA0,                         D2GAME,      0xEBDA0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEC020,                         D2GAME,      0xEC020,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEC0E0,                         D2GAME,      0xEC0E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEC1E0,                         D2GAME,      0xEC1E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEC470,                         D2GAME,      0xEC470,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffECA60,                         D2GAME,      0xECA60,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffECB50,                         D2GAME,      0xECB50,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffECBD0,                         D2GAME,      0xECBD0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffECC90,                         D2GAME,      0xECC90,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffED250,                         D2GAME,      0xED250,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffED540,                         D2GAME,      0xED540,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffED880,                         D2GAME,      0xED880,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffED960,                         D2GAME,      0xED960,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEE7B0,                         D2GAME,      0xEE7B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEFB80,                         D2GAME,      0xEFB80,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffEFE40,                         D2GAME,      0xEFE40,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF14F0,                         D2GAME,      0xF14F0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF17E0,                         D2GAME,      0xF17E0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF1B10,                         D2GAME,      0xF1B10,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF2120,                         D2GAME,      0xF2120,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF2220,                         D2GAME,      0xF2220,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF29B0,                         D2GAME,      0xF29B0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF2D80,                         D2GAME,      0xF2D80,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF8BE0,                         D2GAME,      0xF8BE0,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffF9F68,                         D2GAME,      0xF9F68,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffFA3DC,                         D2GAME,      0xFA3DC,  0,        UNTYPED)
MRVN_CELL (D2GAME_OffFA3F8,                         D2GAME,      0xFA3F8,  0,        TYPED(GameTableFunction*))
MRVN_CELL (D2GAME_OffFB454,                         D2GAME,      0xFB454,  0,        TYPED(int32_t)) // four curse skill ids; their 32-bit width is not confirmed against the host
MRVN_CELL (D2GAME_OffFC3E8,                         D2GAME,      0xFC3E8,  0,        TYPED(ManaAbsorbElement)) // 8 records: a damage amount's byte offset and its flag
MRVN_CELL (D2GAME_Off106F0C,                        D2GAME,      0x106F0C, 0,        TYPED(char)) // a list of four-byte item codes, ended by a zero byte
MRVN_CELL (D2GAME_Off107238,                        D2GAME,      0x107238, 0,        TYPED(ItemUseFunction*))
MRVN_CELL (D2GAME_Off10F850,                        D2GAME,      0x10F850, 0,        TYPED(MonsterCommandHandler*)) // monster command handlers by kind (1..5 read)
MRVN_CELL (D2GAME_Off111C3C,                        D2GAME,      0x111C3C, 0,        TYPED(int32_t))   // a host setting read as non-zero or not; width not confirmed against the host

// D2LAUNCH
MRVN_CELL (D2LAUNCH_GameInfo,                       D2LAUNCH,    0x25ABC,  0x25B30,  TYPED(GameInfo*))   // holds a pointer to the record, not the record: not confirmed against the host

// FOG
MRVN_THUNK(FOG_FreeMemory,                          FOG,         -10043,   0,        TYPED(void MRVN_STDCALL(void* memory, const char* sourceFile, int32_t line)))   // convention not confirmed against the host
MRVN_THUNK(FOG_AllocPoolMemory,                     FOG,         -10045,   0,        TYPED(void* MRVN_FASTCALL(void* pool, uint32_t size, const char* file, int32_t line, int32_t zero)))
MRVN_THUNK(FOG_FreePoolMemory,                      FOG,         -10046,   0,        TYPED(void MRVN_FASTCALL(void* pool, void* block, const char* file, int32_t line, int32_t zero)))   // not confirmed against the host
MRVN_THUNK(FOG_SendRealmRequest,                    FOG,         -10070,   0,        TYPED(int32_t MRVN_STDCALL(uint32_t requestId, void* connection, const uint8_t* bytes, uint32_t length)))  // the connection as the variable holds it; not confirmed against the host
MRVN_THUNK(FOG_OpenFile,                            FOG,         -10107,   0,        TYPED(void* MRVN_STDCALL(const char* path, uint32_t access, uint32_t share, void* security, uint32_t creation, uint32_t flags, void* templateFile)))   // convention not confirmed against the host
MRVN_THUNK(FOG_CloseFile,                           FOG,         -10109,   0,        UNTYPED)
MRVN_THUNK(FOG_ReadFile,                            FOG,         -10110,   0,        UNTYPED)
MRVN_THUNK(FOG_WriteFile,                           FOG,         -10111,   0,        UNTYPED)
MRVN_THUNK(FOG_CreateDirectory,                     FOG,         -10114,   0,        TYPED(int32_t MRVN_STDCALL(const char* path)))   // convention not confirmed against the host
MRVN_THUNK(FOG_GetSavePath,                         FOG,         -10115,   0,        TYPED(void MRVN_STDCALL(char* buffer, int32_t size)))   // convention not confirmed against the host
MRVN_THUNK(FOG_GetGamePath,                         FOG,         -10116,   0,        TYPED(void MRVN_STDCALL(char* buffer, int32_t size)))   // convention not confirmed against the host
MRVN_THUNK(FOG_Ord10227,                            FOG,         -10227,   0,        TYPED(int32_t MRVN_STDCALL()))   // the host flag of the wide menus; not confirmed against the host

// STORM
MRVN_THUNK(STORM_RegLoadString,                     STORM,       -422,     0,        TYPED(int32_t MRVN_STDCALL(const char* key, const char* valueName, uint32_t flags, char* buffer, uint32_t size)))
MRVN_THUNK(STORM_StopMessageDispatch,               STORM,       0x343D0,  0,        TYPED(void MRVN_STDCALL(void* message)))   // convention not confirmed against the host
MRVN_THUNK(STORM_FormatString,                      STORM,       0x3BA80,  0,        TYPED(int32_t MRVN_CDECL(char* buffer, uint32_t size, const char* format, int32_t value))) // not confirmed against the host: a printf whose caller removes the values; typed with the one value the mod formats
MRVN_THUNK(STORM_RegSaveValue,                      STORM,       0x3C080,  0,        UNTYPED)
MRVN_THUNK(STORM_RegLoadValue,                      STORM,       0x3C1D0,  0,        UNTYPED)

// D2CMP
MRVN_THUNK(D2CMP_GetFrameHeight,                    D2CMP,       -10000,   0,        TYPED(int32_t MRVN_STDCALL(void* image, int32_t frame)))   // arguments and convention not confirmed against the host
MRVN_THUNK(D2CMP_GetImageFrame,                     D2CMP,       -10021,   0,        TYPED(void* MRVN_STDCALL(void* image, int32_t frame)))   // arguments and convention not confirmed against the host
MRVN_THUNK(D2CMP_GetFrameWidth,                     D2CMP,       -10060,   0,        TYPED(int32_t MRVN_STDCALL(void* image, int32_t frame)))   // arguments and convention not confirmed against the host
MRVN_THUNK(D2CMP_FreeImage,                         D2CMP,       -10065,   0,        TYPED(void MRVN_STDCALL(void* image)))   // convention not confirmed against the host
MRVN_THUNK(D2CMP_GetFrameCount,                     D2CMP,       -10086,   0,        TYPED(int32_t MRVN_STDCALL(void* image)))   // convention not confirmed against the host
MRVN_THUNK(D2CMP_Ord10005,                          D2CMP,       -10005,   0,        TYPED(int32_t MRVN_STDCALL(ImageFrame* record, int32_t zero, int32_t one)))   // 0 when the picture cannot be had; not confirmed against the host
MRVN_THUNK(D2CMP_Ord10091,                          D2CMP,       -10091,   0,        TYPED(int32_t MRVN_STDCALL(int32_t graphic, int32_t frame)))   // not confirmed against the host
// D2MULTI
MRVN_THUNK(D2MULTI_OffC690,                         D2MULTI,     0xC690,   0,        TYPED(void MRVN_STDCALL(const char* channel)))   // the channel as narrow text; convention not confirmed against the host
MRVN_THUNK(D2MULTI_OffCB30,                         D2MULTI,     0xCB30,   0x11770,  TYPED(void MRVN_STDCALL()))   // convention not confirmed against the host
MRVN_CELL (D2MULTI_Off38F18,                        D2MULTI,     0x38F18,  0x1C150,  TYPED(char))   // the typed chat line itself, not a pointer to it: not confirmed against the host
MRVN_CELL (D2MULTI_Off3A0C8,                        D2MULTI,     0x3A0C8,  0,        TYPED(WinControl*))   // the chat screen's message control, null when absent
MRVN_CELL (D2MULTI_Off3A0D0,                        D2MULTI,     0x3A0D0,  0x39FC0,  TYPED(WinControl*))   // the chat screen's input control
// D2MCPCLIENT
MRVN_CELL (D2MCPCLIENT_CurrentRequestId,            D2MCPCLIENT, 0xAEB4,   0,        UNTYPED)
MRVN_CELL (D2MCPCLIENT_RealmConnection,             D2MCPCLIENT, 0xB028,   0,        UNTYPED)
MRVN_CELL (D2MCPCLIENT_OffAED8,                     D2MCPCLIENT, 0xAED8,   0,        UNTYPED)
MRVN_CELL (D2MCPCLIENT_OffB1C8,                     D2MCPCLIENT, 0xB1C8,   0,        UNTYPED)

// D2SOUND
MRVN_THUNK(D2SOUND_SetSoundVolume,                  D2SOUND,     -10008,   0,        TYPED(void MRVN_STDCALL(void* sound, int32_t volume)))   // convention not confirmed against the host
MRVN_THUNK(D2SOUND_GetPositionalBias,               D2SOUND,     -10067,   0,        TYPED(int32_t MRVN_STDCALL()))   // 0-100, 50 centred; convention not confirmed against the host
MRVN_THUNK(D2SOUND_Ord10001,                        D2SOUND,     -10001,   0,        TYPED(int32_t MRVN_STDCALL()))   // a volume in percent; convention not confirmed against the host
MRVN_THUNK(D2SOUND_Ord10011,                        D2SOUND,     -10011,   0,        TYPED(int32_t MRVN_STDCALL()))   // the second volume in percent; convention not confirmed against the host
MRVN_THUNK(D2SOUND_Ord10059,                        D2SOUND,     -10059,   0,        TYPED(int32_t MRVN_STDCALL()))   // the speaker mode; convention not confirmed against the host
MRVN_CELL (D2SOUND_SetSoundPosition,                D2SOUND,     0x68D0,   0,        UNTYPED)
MRVN_CELL (D2SOUND_Off6CE0,                         D2SOUND,     0x6CE0,   0,        UNTYPED)
MRVN_CELL (D2SOUND_Off6D80,                         D2SOUND,     0x6D80,   0,        UNTYPED)
MRVN_CELL (D2SOUND_Off8B50,                         D2SOUND,     0x8B50,   0,        UNTYPED)
// clang-format on
