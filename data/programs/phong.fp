!!ARBfp1.0
# Per-pixel lighting of a piece from two positional lights.
#   albedo   = texture unit 0 times the primary colour (the material)
#   gloss    = texture unit 1 (the specular map), sampled with coordinate set 0
#   per light: attenuation 1 / (constant + linear d + quadratic d^2), diffuse
#              N.L and a Blinn highlight (N.H)^32, both in the light's
#              diffuse colour
#   colour   = albedo * (model ambient + light 0 ambient + diffuse) + gloss * highlights
# From phong.vp: texcoord[1] is the eye-space position, texcoord[2] the
# eye-space normal.
OPTION ARB_precision_hint_nicest;
PARAM modelAmbient = state.lightmodel.ambient;
PARAM ambient0 = state.light[0].ambient;
PARAM position0 = state.light[0].position;
PARAM diffuse0 = state.light[0].diffuse;
PARAM attenuation0 = state.light[0].attenuation;
PARAM position1 = state.light[1].position;
PARAM diffuse1 = state.light[1].diffuse;
PARAM attenuation1 = state.light[1].attenuation;
PARAM shininess = { 0, 0, 0, 32 };
ATTRIB eyePos = fragment.texcoord[1];
ATTRIB eyeNormal = fragment.texcoord[2];
TEMP albedo, gloss, N, V, L, H, dist, lit, t, diffuse, highlight;

TEX albedo, fragment.texcoord[0], texture[0], 2D;
MUL albedo, albedo, fragment.color;
TEX gloss, fragment.texcoord[0], texture[1], 2D;

# Unit normal, and unit vector towards the eye at the origin.
DP3 t.x, eyeNormal, eyeNormal;
RSQ t.x, t.x;
MUL N.xyz, eyeNormal, t.x;
DP3 t.x, eyePos, eyePos;
RSQ t.x, t.x;
MUL V.xyz, -eyePos, t.x;

# Light 0. dist = (1, d, d^2, 1/d), so attenuation is 1 / dist . (c, l, q).
SUB L.xyz, position0, eyePos;
DP3 t.x, L, L;
RSQ t.y, t.x;
MUL L.xyz, L, t.y;
DST dist, t.xxxx, t.yyyy;
DP3 t.z, dist, attenuation0;
RCP t.z, t.z;
ADD H.xyz, L, V;
DP3 t.w, H, H;
RSQ t.w, t.w;
MUL H.xyz, H, t.w;
DP3 lit.x, N, L;
DP3 lit.y, N, H;
MOV lit.w, shininess.w;
LIT lit, lit;
MUL lit, lit, t.z;
MUL diffuse, diffuse0, lit.y;
MAD diffuse, ambient0, t.z, diffuse;
MUL highlight, diffuse0, lit.z;

# Light 1, the same way.
SUB L.xyz, position1, eyePos;
DP3 t.x, L, L;
RSQ t.y, t.x;
MUL L.xyz, L, t.y;
DST dist, t.xxxx, t.yyyy;
DP3 t.z, dist, attenuation1;
RCP t.z, t.z;
ADD H.xyz, L, V;
DP3 t.w, H, H;
RSQ t.w, t.w;
MUL H.xyz, H, t.w;
DP3 lit.x, N, L;
DP3 lit.y, N, H;
MOV lit.w, shininess.w;
LIT lit, lit;
MUL lit, lit, t.z;
MAD diffuse, diffuse1, lit.y, diffuse;
MAD highlight, diffuse1, lit.z, highlight;

ADD diffuse, diffuse, modelAmbient;
MUL t, albedo, diffuse;
MAD result.color.xyz, gloss, highlight, t;
MOV result.color.w, albedo.w;
END
