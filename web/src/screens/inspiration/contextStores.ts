// The chat's context stores: skills, memory per entity and the knowledge base. This version
// only reads them; what local storage holds under their keys is what they hold.
import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { envelopeStorage, isRecord, mergeStoredMembers } from '../../services/stores/persistedStorage';

export const SKILLS_STORAGE_KEY = 'my-app-skills';
export const MEMORY_STORAGE_KEY = 'my-app-memory';
export const KNOWLEDGE_STORAGE_KEY = 'my-app-kb';
export const GLOBAL_ENTITY = '__global__';

export interface Skill {
  name: string;
  content: string;
}

export interface MemoryEntry {
  createdAt: number;
  summary: string;
}

export interface EntityMemory {
  entityId: string;
  entries: MemoryEntry[];
}

export interface KnowledgeDoc {
  id: string;
  title: string;
}

export interface KnowledgeChunk {
  docId: string;
  text: string;
  vector: number[];
}

// Stored records come from outside the page's control: records of the wrong shape are
// skipped where they are read, so one bad entry cannot break a send.
const isSkill = (v: unknown): v is Skill => isRecord(v) && typeof v.name === 'string' && typeof v.content === 'string';
const isEntry = (v: unknown): v is MemoryEntry =>
  isRecord(v) && typeof v.createdAt === 'number' && typeof v.summary === 'string';
const isDoc = (v: unknown): v is KnowledgeDoc => isRecord(v) && typeof v.id === 'string' && typeof v.title === 'string';
const isNumberList = (v: unknown): v is number[] => Array.isArray(v) && v.every((x) => typeof x === 'number' && Number.isFinite(x));
const isChunk = (v: unknown): v is KnowledgeChunk =>
  isRecord(v) && typeof v.docId === 'string' && typeof v.text === 'string' && isNumberList(v.vector);

export interface SkillsState {
  skills: Skill[];
}

export const useSkillsStore = create<SkillsState>()(
  persist(() => ({ skills: [] as Skill[] }), {
    name: SKILLS_STORAGE_KEY,
    version: 0,
    storage: envelopeStorage<SkillsState>(),
    merge: (stored, current) => {
      const merged = mergeStoredMembers(stored, current, { skills: Array.isArray });
      return { ...merged, skills: merged.skills.filter(isSkill) };
    },
  }),
);

export interface MemoryState {
  memories: EntityMemory[];
  getEntries: (entityId: string) => MemoryEntry[];
}

export const useMemoryStore = create<MemoryState>()(
  persist(
    (_set, get) => ({
      memories: [] as EntityMemory[],
      getEntries: (entityId) => {
        const record = get().memories.find((m) => isRecord(m) && m.entityId === entityId);
        return record && Array.isArray(record.entries) ? record.entries.filter(isEntry) : [];
      },
    }),
    {
      name: MEMORY_STORAGE_KEY,
      version: 0,
      storage: envelopeStorage<Pick<MemoryState, 'memories'>>(),
      partialize: (s) => ({ memories: s.memories }),
      merge: (stored, current) => mergeStoredMembers(stored, current, { memories: Array.isArray }),
    },
  ),
);

export interface KnowledgeBaseState {
  docs: KnowledgeDoc[];
  chunks: KnowledgeChunk[];
  getAllEmbeddedChunks: () => KnowledgeChunk[];
}

export const useKnowledgeBaseStore = create<KnowledgeBaseState>()(
  persist(
    (_set, get) => ({
      docs: [] as KnowledgeDoc[],
      chunks: [] as KnowledgeChunk[],
      getAllEmbeddedChunks: () => get().chunks.filter((c) => isChunk(c) && c.vector.length > 0),
    }),
    {
      name: KNOWLEDGE_STORAGE_KEY,
      version: 0,
      storage: envelopeStorage<Pick<KnowledgeBaseState, 'docs' | 'chunks'>>(),
      partialize: (s) => ({ docs: s.docs, chunks: s.chunks }),
      merge: (stored, current) => {
        const merged = mergeStoredMembers(stored, current, { docs: Array.isArray, chunks: Array.isArray });
        return { ...merged, docs: merged.docs.filter(isDoc) };
      },
    },
  ),
);
